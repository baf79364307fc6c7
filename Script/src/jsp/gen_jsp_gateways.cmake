# Builds the shipped JSP gateway scripts: one self-contained page per
# database system, the common core with the system's part put in its place.
#
#   cmake -DOUT_DIR=<folder> -P gen_jsp_gateways.cmake     write the pages
#   cmake -DCHECK_DIR=<folder> -P gen_jsp_gateways.cmake   fail when the pages
#                                                          there differ from the sources
cmake_minimum_required(VERSION 3.25)

get_filename_component(src_dir "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
file(READ "${src_dir}/kelvo_core.jsp" core)
file(GLOB parts "${src_dir}/part_*.jspf")
list(SORT parts)
if(NOT parts)
    message(FATAL_ERROR "no part_*.jspf in ${src_dir}")
endif()

set(stale "")
foreach(part IN LISTS parts)
    file(READ "${part}" body)
    if(NOT body MATCHES "^// @system ([^\n]+)\n")
        message(FATAL_ERROR "${part}: no '// @system' line at its start")
    endif()
    set(system "${CMAKE_MATCH_1}")
    if(NOT body MATCHES "\n// @file ([^\n]+)\n")
        message(FATAL_ERROR "${part}: no '// @file' line")
    endif()
    set(name "${CMAKE_MATCH_1}")
    # The part's two header lines go; the core says what the page is.
    string(REGEX REPLACE "^// @system [^\n]+\n// @file [^\n]+\n" "" body "${body}")
    string(REPLACE "@@DBSYSTEM@@" "${system}" text "${core}")
    string(FIND "${text}" "// @@PART@@\n" at)
    if(at LESS 0)
        message(FATAL_ERROR "kelvo_core.jsp: no '// @@PART@@' line")
    endif()
    string(REPLACE "// @@PART@@\n" "${body}" text "${text}")

    if(DEFINED CHECK_DIR)
        set(have "")
        if(EXISTS "${CHECK_DIR}/${name}")
            file(READ "${CHECK_DIR}/${name}" have)
        endif()
        if(NOT have STREQUAL text)
            list(APPEND stale "${name}")
        endif()
    elseif(DEFINED OUT_DIR)
        set(have "")
        if(EXISTS "${OUT_DIR}/${name}")
            file(READ "${OUT_DIR}/${name}" have)
        endif()
        # Unchanged files keep their time stamps.
        if(NOT have STREQUAL text)
            file(WRITE "${OUT_DIR}/${name}" "${text}")
        endif()
    else()
        message(FATAL_ERROR "set OUT_DIR or CHECK_DIR")
    endif()
endforeach()

if(stale)
    message(FATAL_ERROR "out of date in ${CHECK_DIR}: ${stale}\n"
        "regenerate with: cmake --build <build folder> --target update_jsp_gateways")
endif()
