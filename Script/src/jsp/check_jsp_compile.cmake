# Compiles JSP pages with Tomcat's JSP compiler (Jasper, its Java compiler
# ECJ) as a container would on their first request, and fails on any error:
# the gateways for database systems that cannot run here are at least
# checked to compile.
#
#   cmake -DJAVA=<java> -DPAGES=<a.jsp;b.jsp> -DWORK_DIR=<folder> [-DTEST_SOURCE=<Test.java>]
#         -P check_jsp_compile.cmake
#
# The jars are Debian's: tomcat10-user (with libtomcat10-java and
# libeclipse-jdt-core-java) and ant (Jasper's command-line front is an Ant task).
cmake_minimum_required(VERSION 3.25)

foreach(v JAVA PAGES WORK_DIR)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "set ${v}")
    endif()
endforeach()
if(NOT TOMCAT_LIB)
    set(TOMCAT_LIB /usr/share/tomcat10/lib)
endif()
if(NOT JAVA_SHARE)
    set(JAVA_SHARE /usr/share/java)
endif()
file(GLOB jars "${TOMCAT_LIB}/*.jar")
set(cp "")
foreach(j IN LISTS jars ITEMS "${JAVA_SHARE}/tomcat10-juli.jar" "${JAVA_SHARE}/eclipse-jdt-core.jar"
        "${JAVA_SHARE}/ant.jar")
    if(NOT EXISTS "${j}")
        message(FATAL_ERROR "${j} is missing (packages tomcat10-user and ant)")
    endif()
    string(APPEND cp "${j}:")
endforeach()
if(NOT jars)
    message(FATAL_ERROR "no Tomcat jars in ${TOMCAT_LIB} (package tomcat10-user)")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/web" "${WORK_DIR}/out")
set(classes "")
foreach(p IN LISTS PAGES)
    get_filename_component(name "${p}" NAME)
    configure_file("${p}" "${WORK_DIR}/web/${name}" COPYONLY)
    # Jasper's class name: "_" becomes "_005f", ".jsp" becomes "_jsp".
    string(REPLACE "_" "_005f" cls "${name}")
    string(REGEX REPLACE "\\.jsp$" "_jsp" cls "${cls}")
    list(APPEND classes "${WORK_DIR}/out/org/apache/jsp/${cls}.class")
endforeach()

# Java 11 language level: what Tomcat 10 compiles pages with by default.
execute_process(
    COMMAND "${JAVA}" -cp "${cp}" org.apache.jasper.JspC -uriroot "${WORK_DIR}/web" -d "${WORK_DIR}/out"
        -compile -source 11 -target 11 -javaEncoding UTF-8
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# JspC ends with 0 even when a page fails: its report and the classes decide.
if(NOT rc EQUAL 0 OR NOT out MATCHES "completed with \\[0\\] errors")
    message(FATAL_ERROR "JSP compile failed (${rc}):\n${out}")
endif()
foreach(c IN LISTS classes)
    if(NOT EXISTS "${c}")
        message(FATAL_ERROR "no class ${c} after compiling:\n${out}")
    endif()
endforeach()
list(LENGTH classes n)
message(STATUS "${n} JSP pages compiled")

# With TEST_SOURCE: a Java program in the pages' package that calls their
# functions, compiled with the same compiler (ECJ) and run; it must end with 0.
if(DEFINED TEST_SOURCE)
    file(MAKE_DIRECTORY "${WORK_DIR}/test")
    execute_process(
        COMMAND "${JAVA}" -cp "${cp}" org.eclipse.jdt.internal.compiler.batch.Main -11 -proc:none -encoding UTF-8 -nowarn
            -cp "${WORK_DIR}/out:${cp}" -d "${WORK_DIR}/test" "${TEST_SOURCE}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${TEST_SOURCE} does not compile (${rc}):\n${out}")
    endif()
    get_filename_component(test_class "${TEST_SOURCE}" NAME_WE)
    execute_process(
        COMMAND "${JAVA}" -cp "${WORK_DIR}/test:${WORK_DIR}/out:${cp}" "org.apache.jsp.${test_class}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${test_class} failed (${rc}):\n${out}")
    endif()
    message(STATUS "${out}")
endif()
