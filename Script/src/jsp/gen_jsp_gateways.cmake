# Builds the shipped JSP gateway pages from kelvo_core.jsp and part_*.jspf.
#
#   cmake -DOUT_DIR=<folder> -P gen_jsp_gateways.cmake     write the pages
#   cmake -DCHECK_DIR=<folder> -P gen_jsp_gateways.cmake   fail when the pages
#                                                          there differ from the sources
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../gen_gateways.cmake")
kelvo_generate_gateways("${CMAKE_CURRENT_LIST_DIR}" kelvo_core.jsp "part_*.jspf" "^" update_jsp_gateways)
