# Writes the two data files of estimator/data into a C++ source as raw string literals.
# Run as: cmake -DCDV=... -DTRUSSELL=... -DOUT=... -P embed_tables.cmake
foreach(var CDV TRUSSELL OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_tables.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${CDV}" cdv_text)
file(READ "${TRUSSELL}" trussell_text)
foreach(text IN ITEMS cdv_text trussell_text)
  string(FIND "${${text}}" ")zolan_tsv" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_tables.cmake: a data file contains the literal delimiter")
  endif()
endforeach()

set(source "// Generated at build time from estimator/data; edit the data files, not this.\n")
string(APPEND source "namespace zolan::estimator {\n")
string(APPEND source "extern const char kCdvRegressionTsv[];\n")
string(APPEND source "extern const char kTrussellTsv[];\n")
string(APPEND source "const char kCdvRegressionTsv[] = R\"zolan_tsv(${cdv_text})zolan_tsv\";\n")
string(APPEND source "const char kTrussellTsv[] = R\"zolan_tsv(${trussell_text})zolan_tsv\";\n")
string(APPEND source "}  // namespace zolan::estimator\n")

file(WRITE "${OUT}" "${source}")
