# add_param_schema(NODE HEADER path/in/include.h)
# Makes from <package>/config/NODE/schema.yaml, at configure time (and again
# whenever the schema or a file it includes changes):
#   - HEADER under the devel space's include folder (the built-in values and
#     the typed visitors), installed with the package's headers;
#   - cfg/<tuning>.cfg in the build folder, handed to dynamic_reconfigure
#     when the schema names a tuning class (so: call before catkin_package());
#   - builtin.yaml and parameters.md in the build folder, which the
#     repository's copies must equal (node_support's schema test says so).
# The generator is node_support/scripts/param_schema.py. A macro, not a
# function: dynamic_reconfigure's macro sets variables that catkin_package()
# reads.
set(PARAM_SCHEMA_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../../node_support/scripts/param_schema.py)
set(PARAM_SCHEMA_WRITERS ${CMAKE_CURRENT_LIST_DIR}/../../node_support/scripts/param_schema_writers.py)

macro(add_param_schema _ps_node)
  cmake_parse_arguments(_ps "" "HEADER" "" ${ARGN})
  set(_ps_schema ${PROJECT_SOURCE_DIR}/config/${_ps_node}/schema.yaml)
  set(_ps_out ${CMAKE_CURRENT_BINARY_DIR}/param_schema/${_ps_node})
  set(_ps_header ${CATKIN_DEVEL_PREFIX}/include/${_ps_HEADER})
  file(STRINGS ${_ps_schema} _ps_tuning REGEX "^tuning:")
  set(_ps_cfg_args "")
  if(_ps_tuning)
    string(REGEX REPLACE "^tuning:[ ]*([A-Za-z0-9_]+).*" "\\1" _ps_tuning "${_ps_tuning}")
    set(_ps_cfg ${CMAKE_CURRENT_BINARY_DIR}/cfg/${_ps_tuning}.cfg)
    set(_ps_cfg_args --cfg ${_ps_cfg})
  endif()
  execute_process(
    COMMAND /usr/bin/python3 ${PARAM_SCHEMA_SCRIPT} generate ${_ps_schema} --header ${_ps_header} ${_ps_cfg_args}
            --yaml ${_ps_out}/builtin.yaml --markdown ${_ps_out}/parameters.md
    RESULT_VARIABLE _ps_status OUTPUT_VARIABLE _ps_depends ERROR_VARIABLE _ps_error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _ps_status EQUAL 0)
    message(FATAL_ERROR "${_ps_schema}: ${_ps_error}")
  endif()
  include_directories(${CATKIN_DEVEL_PREFIX}/include)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ps_depends} ${PARAM_SCHEMA_SCRIPT}
                                                          ${PARAM_SCHEMA_WRITERS})
  get_filename_component(_ps_header_dir ${_ps_HEADER} DIRECTORY)
  install(FILES ${_ps_header} DESTINATION include/${_ps_header_dir})
  if(_ps_tuning)
    generate_dynamic_reconfigure_options(${_ps_cfg})
  endif()
endmacro()
