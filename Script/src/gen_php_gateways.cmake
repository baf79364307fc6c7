# Builds the shipped PHP gateway scripts from kelvo_core.php and part_*.php.
#
#   cmake -DOUT_DIR=<folder> -P gen_php_gateways.cmake     write the scripts
#   cmake -DCHECK_DIR=<folder> -P gen_php_gateways.cmake   fail when the scripts
#                                                          there differ from the sources
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/gen_gateways.cmake")
# A part opens with its own "<?php"; the core has one.
kelvo_generate_gateways("${CMAKE_CURRENT_LIST_DIR}" kelvo_core.php "part_*.php" "^<\\?php\n" update_php_gateways)
