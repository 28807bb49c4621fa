# SPDX-License-Identifier: MIT
# keep.cmake - run by the build once the page's files are made: writes the
# service worker, which keeps them by a name taken from their bytes.
# In: GLOBE_WEB (the web build folder), GLOBE_FILES (the kept files, as the
# page names them), GLOBE_TEMPLATE, GLOBE_OUTPUT.
set(hashes "")
set(names "\"./\"")
foreach(file IN LISTS GLOBE_FILES)
  file(SHA256 "${GLOBE_WEB}/${file}" hash)
  string(APPEND hashes "${hash}")
  string(APPEND names ", \"${file}\"")
endforeach()
string(SHA256 GLOBE_PAGE_HASH "${hashes}")
string(SUBSTRING "${GLOBE_PAGE_HASH}" 0 16 GLOBE_PAGE_HASH)
set(GLOBE_PAGE_FILES "${names}")
configure_file("${GLOBE_TEMPLATE}" "${GLOBE_OUTPUT}" @ONLY)
