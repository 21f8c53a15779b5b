# add_fuzz_target(NAME SOURCE [LIBRARIES...] [INCLUDE_DIRS DIRS...])
#
# SOURCE defines LLVMFuzzerTestOneInput. Its corpus lives in the calling
# package at fuzz/corpus/NAME (seeds and every crash input ever found).
#  - FUZZ=ON (clang, see ./run fuzz): builds the libFuzzer program fuzz_NAME in
#    <devel>/lib/fuzz and records its corpus folder beside it as NAME.corpus.
#  - otherwise, with testing on: builds the gtest fuzz_replay_NAME, which feeds
#    every corpus file to the target once, so ./run test replays old crashes.
set(FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

function(add_fuzz_target name source)
  cmake_parse_arguments(_fuzz "" "" "INCLUDE_DIRS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  if(FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} ${_fuzz_UNPARSED_ARGUMENTS})
    target_include_directories(fuzz_${name} PRIVATE ${_fuzz_INCLUDE_DIRS})
    set_target_properties(fuzz_${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CATKIN_DEVEL_PREFIX}/lib/fuzz)
    file(WRITE ${CATKIN_DEVEL_PREFIX}/lib/fuzz/${name}.corpus "${corpus}\n")
  elseif(CATKIN_ENABLE_TESTING)
    catkin_add_gtest(fuzz_replay_${name} ${source} ${FUZZ_REPLAY_MAIN})
    if(TARGET fuzz_replay_${name})
      target_compile_definitions(fuzz_replay_${name} PRIVATE FUZZ_CORPUS_DIR="${corpus}")
      target_link_libraries(fuzz_replay_${name} ${_fuzz_UNPARSED_ARGUMENTS})
      target_include_directories(fuzz_replay_${name} PRIVATE ${_fuzz_INCLUDE_DIRS})
    endif()
  endif()
endfunction()
