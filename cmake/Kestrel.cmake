# Shared build settings and the helpers every folder uses.

set(KESTREL_WARNINGS -Wall -Wextra)
add_compile_options(${KESTREL_WARNINGS})

if(KESTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kestrel_library(<name> [DEPENDS <targets...>])
# One static library from every .cpp file of the calling folder.
function(kestrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# kestrel_test(<folder> [DEPENDS <targets...>])
# One test program from every .cpp file of tests/<folder>, tests discovered by ctest.
function(kestrel_test folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${folder}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} kestrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()

if(KESTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# kestrel_add_resources(<target> <type> <name> <file> [<type> <name> <file> ...] [DEPENDS <targets...>])
# Packs the files as the target's resources (numbered ones named by their decimal number) and adds
# them to the linked program as the ELF section .kestrel_resources, which is not loaded at run time.
# DEPENDS names the targets that make files generated in other folders.
function(kestrel_add_resources target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  list(LENGTH ARG_UNPARSED_ARGUMENTS count)
  math(EXPR rest "${count} % 3")
  if(count EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "kestrel_add_resources(${target}): expected <type> <name> <file> triples")
  endif()
  set(files "")
  set(triples "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR n "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET ARG_UNPARSED_ARGUMENTS ${i} type)
    list(GET ARG_UNPARSED_ARGUMENTS ${n} name)
    list(GET ARG_UNPARSED_ARGUMENTS ${f} file)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND files "${file}")
    list(APPEND triples "${type}" "${name}" "${file}")
  endforeach()

  if(CMAKE_OBJCOPY)
    set(objcopy "${CMAKE_OBJCOPY}")
  else()
    find_program(KESTREL_OBJCOPY objcopy REQUIRED)
    set(objcopy "${KESTREL_OBJCOPY}")
  endif()
  set(pack "${CMAKE_CURRENT_BINARY_DIR}/${target}.kestrel_resources")
  add_custom_command(OUTPUT "${pack}"
    COMMAND kestrel_pack_resources "${pack}" ${triples}
    DEPENDS kestrel_pack_resources ${files} ${ARG_DEPENDS}
    COMMENT "Packing the resources of ${target}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS "${pack}")
  if(ARG_DEPENDS)
    add_dependencies(${target}_resources ${ARG_DEPENDS})
  endif()
  add_dependencies(${target} ${target}_resources)
  # A new pack relinks the program, and every link adds the section anew.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${pack}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${objcopy}" --add-section .kestrel_resources=${pack}
            --set-section-flags .kestrel_resources=contents,readonly $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
