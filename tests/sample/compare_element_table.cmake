# Runs tools/generate_element_table.py into OUTPUT and fails unless the result is the
# committed sample/materials/element_table.cpp.
execute_process(
  COMMAND /usr/bin/python3 ${SOURCE_DIR}/tools/generate_element_table.py ${OUTPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/generate_element_table.py failed (${status})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}
    ${SOURCE_DIR}/sample/materials/element_table.cpp
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "sample/materials/element_table.cpp is not what the generator writes "
    "from the installed python3-periodictable: run "
    "'cmake --build BUILD_DIR --target regenerate_element_table' and commit the table")
endif()
