#pragma once
// Names in an open directory, read without disturbing the caller's descriptor of it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zolan {

// Calls `visit` with each name in the directory (. and .. included), from its first, until
// `visit` returns false. 0, or the errno of a directory that could not be read.
int forEachEntry(int dirFd, const std::function<bool(const char* name)>& visit);

// The name under which a file exists in the directory: each spelling as it is first (links
// are not followed), then the first entry equal to one of them in any case of its ASCII
// letters. 0 with `found` set, ENOENT when there is none, or the errno of a failed look.
int findInAnyCase(int dirFd, std::initializer_list<std::string_view> spellings, std::string& found);

}  // namespace zolan
