# strovel_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
#
# Builds one Qt Test executable and registers it with CTest. GUI tests run on
# the offscreen platform so that they need no display. STROVEL_TEST_DATA points
# at tests/data for fixtures.
function(strovel_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        STROVEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
