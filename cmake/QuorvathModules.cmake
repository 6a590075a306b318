# SPDX-License-Identifier: GPL-3.0-or-later
# Each library sees the headers of what it links and nothing else: its public headers are linked,
# under their module folder, into an include directory of its own in the build tree, and only that
# directory is on the include path. An include of another module's header then fails to build
# unless the library links that module.

# quorvath_public_headers(<target> <header>...): the headers, named from the source root
# ("capture/VelocityTally.h"), become <target>'s public include directory. A library of headers
# alone (an INTERFACE library) gives it to what links it.
function(quorvath_public_headers target)
    set(includeDir ${PROJECT_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${includeDir})
    foreach(header IN LISTS ARGN)
        cmake_path(GET header PARENT_PATH module)
        file(MAKE_DIRECTORY ${includeDir}/${module})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${includeDir}/${header} SYMBOLIC)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/${header})
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${includeDir})
    else()
        target_include_directories(${target} PUBLIC ${includeDir})
    endif()
endfunction()
