#pragma once

namespace zolan {

// Seconds since midnight, and a short sleep for the timed pause to wait in.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() = 0;
    virtual void sleepMs(int ms) = 0;
};

class SystemClock : public Clock {
  public:
    double secondsSinceMidnight() override;
    void sleepMs(int ms) override;
};

// A clock that moves only when slept on; it wraps at midnight as the real one does.
class FakeClock : public Clock {
  public:
    explicit FakeClock(double start = 36000.0) : now_(start) {}
    double secondsSinceMidnight() override { return now_; }
    void sleepMs(int ms) override;
    void set(double seconds) { now_ = seconds; }
    double slept() const { return slept_; }

  private:
    double now_;
    double slept_ = 0;
};

}  // namespace zolan
