# Embeds the catalogue statement files into the model library: writes one
# C++ source with the bytes of every <system>/<kind>.sql below CATALOGUE_DIR.
# The files are read (and checked) by catalogue/KelvoCatalogue.cpp.
#
#   cmake -DCATALOGUE_DIR=<folder> -DOUT_FILE=<file.cpp> -P embed_catalogue.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CATALOGUE_DIR OR NOT DEFINED OUT_FILE)
    message(FATAL_ERROR "set CATALOGUE_DIR and OUT_FILE")
endif()

file(GLOB files RELATIVE "${CATALOGUE_DIR}" "${CATALOGUE_DIR}/*/*.sql")
list(SORT files)

set(arrays "")
set(entries "")
set(n 0)
foreach(rel IN LISTS files)
    if(NOT rel MATCHES "^([a-z0-9_]+)/([a-z0-9_]+)\\.sql$")
        message(FATAL_ERROR "catalogue file ${rel}: folder and kind are named with lower-case letters, digits and _")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    set(kind "${CMAKE_MATCH_2}")
    file(READ "${CATALOGUE_DIR}/${rel}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    # Bytes, not a string literal: any text, any encoding, no escaping.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
           bytes "${bytes}")
    string(APPEND arrays "// ${rel}\nconst unsigned char f${n}[] = {\n    ${bytes}0x00};\n")
    string(APPEND entries "    {\"${folder}\", \"${kind}\", f${n}, ${size}},\n")
    math(EXPR n "${n} + 1")
endforeach()

set(text "// Written by src/model/catalogue/embed_catalogue.cmake from the files in
// src/model/catalogue at build time. Do not edit.
#include \"catalogue/KelvoCatalogueData.h\"

namespace kelvo {

namespace {

${arrays}
}  // namespace

const CatalogueFileData kCatalogueFiles[] = {
${entries}    {nullptr, nullptr, nullptr, 0},
};
const std::size_t kCatalogueFileCount = ${n};

}  // namespace kelvo
")

# An unchanged text keeps the file's time stamp, so nothing is rebuilt.
set(have "")
if(EXISTS "${OUT_FILE}")
    file(READ "${OUT_FILE}" have)
endif()
if(NOT have STREQUAL text)
    file(WRITE "${OUT_FILE}" "${text}")
endif()
