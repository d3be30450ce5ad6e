# Build machinery shared by every deliverable.
#
# The plug-in framework (plugins/filter/PluginBase) is not a library of its
# own: each filter product compiles it again with its own namespace and class
# prefix, so two products loaded into one host process never share code or
# statics.  Module directories register their sources with
# tarvello_framework_sources(); tarvello_framework() compiles one variant.

define_property(GLOBAL PROPERTY TARVELLO_FRAMEWORK_SOURCES
  BRIEF_DOCS "Sources of the plug-in framework"
  FULL_DOCS "Absolute paths of every framework source, in registration order.")

set(TARVELLO_FRAMEWORK_ROOT ${CMAKE_SOURCE_DIR}/plugins/filter/PluginBase)
set(TARVELLO_EXPORTS_MAP ${CMAKE_SOURCE_DIR}/cmake/filter-exports.map)

# Appends files (relative to the calling directory) to a global property as
# absolute paths.
function(_tarvello_append_paths property)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ${property} ${abs})
  endforeach()
endfunction()

# tarvello_framework_sources(file...): add framework sources (relative to the
# calling directory).
function(tarvello_framework_sources)
  _tarvello_append_paths(TARVELLO_FRAMEWORK_SOURCES ${ARGN})
endfunction()

# tarvello_framework_hot_sources(file...): framework sources holding the
# engine's vectorised loops; optimised builds compile them at -O3, which
# lets the compiler vectorise loops whose length it does not know.
define_property(GLOBAL PROPERTY TARVELLO_FRAMEWORK_HOT_SOURCES
  BRIEF_DOCS "Framework sources compiled at -O3"
  FULL_DOCS "Absolute paths of the framework sources with the engine's vectorised loops.")
function(tarvello_framework_hot_sources)
  _tarvello_append_paths(TARVELLO_FRAMEWORK_HOT_SOURCES ${ARGN})
endfunction()

# Libraries every framework variant and its users link against.
function(_tarvello_framework_deps target scope)
  target_link_libraries(${target} ${scope}
    tarvello_sdk PkgConfig::GTK3 PkgConfig::GLIB PkgConfig::PANGOCAIRO
    PkgConfig::SOUP Threads::Threads m)
endfunction()

# tarvello_framework(<target> [NAMESPACE ns] [CLASS_PREFIX prefix] [NARROW_TEXT]
#                    [WINDOW_CLASS_LIBRARY]
#                    [SOURCES <files relative to the framework root>...])
# Compiles one variant of the framework as a position-independent static
# library with hidden symbols: every framework source, or only the SOURCES
# given (a deliverable that uses a few of the framework's pieces). With
# WINDOW_CLASS_LIBRARY the window classes are not registered by the
# variant itself but taken from the window-classes library PanelKit01
# (ui/CocoaUIWindowBundle.cpp in place of ui/CocoaUIOwnClasses.cpp).
function(tarvello_framework target)
  cmake_parse_arguments(FW "NARROW_TEXT;WINDOW_CLASS_LIBRARY" "NAMESPACE;CLASS_PREFIX" "SOURCES" ${ARGN})
  if(FW_SOURCES)
    list(TRANSFORM FW_SOURCES PREPEND ${TARVELLO_FRAMEWORK_ROOT}/ OUTPUT_VARIABLE srcs)
  else()
    get_property(srcs GLOBAL PROPERTY TARVELLO_FRAMEWORK_SOURCES)
  endif()
  if(FW_WINDOW_CLASS_LIBRARY)
    list(TRANSFORM srcs REPLACE "/ui/CocoaUIOwnClasses\\.cpp$" "/ui/CocoaUIWindowBundle.cpp")
  endif()
  if(NOT srcs)
    # No module has sources yet: an empty translation unit keeps the target valid.
    set(srcs ${TARVELLO_FRAMEWORK_ROOT}/core/FrameworkNamespace.cpp)
  endif()
  add_library(${target} STATIC ${srcs})
  get_property(hot GLOBAL PROPERTY TARVELLO_FRAMEWORK_HOT_SOURCES)
  if(hot)
    set_source_files_properties(${hot} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
  endif()
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${TARVELLO_FRAMEWORK_ROOT})
  if(FW_NAMESPACE)
    target_compile_definitions(${target} PUBLIC TARVELLO_NAMESPACE=${FW_NAMESPACE})
  endif()
  if(FW_CLASS_PREFIX)
    target_compile_definitions(${target} PUBLIC TARVELLO_CLASS_PREFIX="${FW_CLASS_PREFIX}")
  else()
    target_compile_definitions(${target} PUBLIC TARVELLO_CLASS_PREFIX="")
  endif()
  if(FW_NARROW_TEXT)
    target_compile_definitions(${target} PUBLIC TARVELLO_NARROW_TEXT=1)
  endif()
  _tarvello_framework_deps(${target} PUBLIC)
endfunction()

# _tarvello_bundle(<Name> <bundle folder> <exports map>
#     SOURCES <sources...> [MANIFEST <manifest.ini>] [RESOURCES <files>...]
#     [RESOURCE_TARGETS <targets>...] [LINK_OPTIONS <options>...])
# Builds <bundle>/Contents/<Name>.so with hidden symbols except those the
# exports map names, and copies the manifest and resources into the bundle.
# A plug-in registers GTK classes whose code must stay mapped as long as the
# process lives (GTK cannot be unloaded): the library is never unloaded.
function(_tarvello_bundle name bundle exports)
  cmake_parse_arguments(B "" "MANIFEST" "SOURCES;RESOURCES;RESOURCE_TARGETS;LINK_OPTIONS" ${ARGN})
  add_library(${name} SHARED ${B_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_options(${name} PRIVATE
    -Wl,-z,nodelete
    ${B_LINK_OPTIONS}
    -Wl,--version-script=${exports}
    -Wl,-Bsymbolic -Wl,--no-undefined)
  file(MAKE_DIRECTORY ${bundle}/Contents/Resources)
  set(outputs)
  if(B_MANIFEST)
    get_filename_component(m ${B_MANIFEST} ABSOLUTE)
    add_custom_command(OUTPUT ${bundle}/Contents/manifest.ini
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${m} ${bundle}/Contents/manifest.ini
      DEPENDS ${m} VERBATIM)
    list(APPEND outputs ${bundle}/Contents/manifest.ini)
  endif()
  foreach(r IN LISTS B_RESOURCES)
    get_filename_component(abs ${r} ABSOLUTE)
    get_filename_component(fn ${r} NAME)
    add_custom_command(OUTPUT ${bundle}/Contents/Resources/${fn}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${abs} ${bundle}/Contents/Resources/${fn}
      DEPENDS ${abs} VERBATIM)
    list(APPEND outputs ${bundle}/Contents/Resources/${fn})
  endforeach()
  add_custom_target(${name}_bundle ALL DEPENDS ${outputs})
  add_dependencies(${name} ${name}_bundle)
  foreach(t IN LISTS B_RESOURCE_TARGETS)
    add_dependencies(${name} ${t})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVELLO_PLUGIN_TARGETS ${name})
  set_target_properties(${name} PROPERTIES TARVELLO_BUNDLE_DIR ${bundle})
endfunction()

# tarvello_add_filter_plugin(<Name>
#     [FRAMEWORK <framework target>]
#     SOURCES <product sources...>
#     MANIFEST <manifest.ini>
#     [RESOURCES <files copied into Contents/Resources>...]
#     [RESOURCE_TARGETS <targets that generate resources>...]
#     [OUTPUT_DIR <folder>])
# Builds <Name>.plugin/Contents/<Name>.so, exporting only the host entry
# point and the product globals. The bundle goes into the host's plug-ins
# folder, or into OUTPUT_DIR (test fixtures that users must not see).
# Without FRAMEWORK the plug-in is written against the interface headers
# alone.
function(tarvello_add_filter_plugin name)
  cmake_parse_arguments(PL "" "FRAMEWORK;MANIFEST;OUTPUT_DIR" "SOURCES;RESOURCES;RESOURCE_TARGETS" ${ARGN})
  if(PL_OUTPUT_DIR)
    set(bundle ${PL_OUTPUT_DIR}/${name}.plugin)
  else()
    set(bundle ${TARVELLO_PLUGINS_DIR}/${name}.plugin)
  endif()
  # The entry point may live in the framework archive: make the linker keep it.
  _tarvello_bundle(${name} ${bundle} ${TARVELLO_EXPORTS_MAP}
    SOURCES ${PL_SOURCES}
    MANIFEST ${PL_MANIFEST}
    RESOURCES ${PL_RESOURCES}
    RESOURCE_TARGETS ${PL_RESOURCE_TARGETS}
    LINK_OPTIONS -Wl,--undefined=PluginMain)
  if(PL_FRAMEWORK)
    target_link_libraries(${name} PRIVATE ${PL_FRAMEWORK})
  else()
    target_link_libraries(${name} PRIVATE tarvello_sdk)
  endif()
endfunction()

# tarvello_user_guide(<Name> SOURCE <text source>)
# Sets the product's user guide <Name>PluginUsersGuide.pdf from its text
# source into the plug-ins folder, beside <Name>.plugin: the folder its
# Help looks in. The format is described in tools/userguide/GuideText.h;
# the text the products share is in plugins/filter/PluginBase/workbench/guide.
# Defines the target <Name>_user_guide for tarvello_add_filter_plugin's
# RESOURCE_TARGETS.
function(tarvello_user_guide name)
  cmake_parse_arguments(G "" "SOURCE" "" ${ARGN})
  get_filename_component(source ${G_SOURCE} ABSOLUTE)
  set(guide ${TARVELLO_PLUGINS_DIR}/${name}PluginUsersGuide.pdf)
  # The files the source includes are the build's to follow (a depfile).
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}PluginUsersGuide.d)
  add_custom_command(OUTPUT ${guide}
    COMMAND tarvello_write_user_guide ${source} ${guide} --depfile ${depfile}
    DEPENDS tarvello_write_user_guide ${source}
    DEPFILE ${depfile}
    COMMENT "Setting ${name}'s user guide"
    VERBATIM)
  add_custom_target(${name}_user_guide DEPENDS ${guide})
endfunction()

# tarvello_product_library(<target> FRAMEWORK <framework variant> DIRECTORY <product folder>
#                          SOURCES <files...> [HOT_SOURCES <files...>])
# A product's sources (named relative to its folder) compiled as a static
# library against a variant of the framework, for the tests and the
# benchmarks; HOT_SOURCES hold per-pixel loops and are compiled at -O3 in
# optimised builds, as in the product's bundle.
function(tarvello_product_library target)
  cmake_parse_arguments(PL "" "FRAMEWORK;DIRECTORY" "SOURCES;HOT_SOURCES" ${ARGN})
  set(sources)
  foreach(f IN LISTS PL_SOURCES)
    list(APPEND sources ${PL_DIRECTORY}/${f})
  endforeach()
  add_library(${target} STATIC ${sources})
  foreach(f IN LISTS PL_HOT_SOURCES)
    set_source_files_properties(${PL_DIRECTORY}/${f} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
  endforeach()
  target_include_directories(${target} PUBLIC ${PL_DIRECTORY})
  target_link_libraries(${target} PUBLIC ${PL_FRAMEWORK})
endfunction()

# tarvello_add_automation_plugin(<Name>
#     SOURCES <sources...>
#     MANIFEST <manifest.ini>
#     [LIBS <libraries>...])
# Builds the automation bundle <Name>.plugin/Contents/<Name>.so in the host's
# plug-ins folder, exporting only the automation entry point. The host keeps
# it loaded for the whole process, so that its listeners stay installed.
function(tarvello_add_automation_plugin name)
  cmake_parse_arguments(AP "" "MANIFEST" "SOURCES;LIBS" ${ARGN})
  _tarvello_bundle(${name} ${TARVELLO_PLUGINS_DIR}/${name}.plugin ${CMAKE_SOURCE_DIR}/cmake/automation-exports.map
    SOURCES ${AP_SOURCES}
    MANIFEST ${AP_MANIFEST})
  target_link_libraries(${name} PRIVATE tarvello_sdk ${AP_LIBS})
endfunction()

# The update service every test sees unless it starts its own: a port on the
# loopback that refuses, so that a dialog run's automatic update check never
# asks beyond this machine.
set(TARVELLO_TEST_UPDATE_URL "http://127.0.0.1:9/")

# tarvello_add_gtest(<name> SOURCES ... [LIBS ...] [OWN_DISPLAY] [PROPERTIES <name> <value>...]
#                    [WINDOW_MANAGERS <manager>...])
# One test executable per module; every test case is registered with CTest.
# Each executable gets its own XDG data folder inside the build tree, so no
# test ever writes into the user's real settings. PROPERTIES are CTest
# properties of every test case. OWN_DISPLAY runs each test case on a virtual
# X server of its own (scripts/with-xvfb.sh): a pop-up menu needs the pointer
# grab, which only one client of a server can hold, and a menu of any other
# test running beside it on the shared server made the menu fail to open.
# WINDOW_MANAGERS registers every test case once more for each window
# manager named (scripts/with-xvfb.sh knows them), as "<manager>:<test>",
# each on a server of its own with that window manager running: a real
# desktop frames, places, stacks and focuses the windows.
function(tarvello_add_gtest name)
  cmake_parse_arguments(T "OWN_DISPLAY" "" "SOURCES;LIBS;PROPERTIES;WINDOW_MANAGERS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # The environment goes on the command line (env VAR=value ...), not in the
  # ENVIRONMENT property: gtest_discover_tests hands its PROPERTIES on as one
  # flat list, which split a list-valued ENVIRONMENT into property names, so
  # that each test saw XDG_DATA_HOME alone and lost every property after it.
  set(executor env
    XDG_DATA_HOME=${home}/data
    XDG_CONFIG_HOME=${home}/config
    TARVELLO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    TARVELLO_BINARY_DIR=${CMAKE_BINARY_DIR}
    TARVELLO_PLUGINS_DIR=${TARVELLO_PLUGINS_DIR}
    TARVELLO_UPDATE_URL=${TARVELLO_TEST_UPDATE_URL})
  list(APPEND executor ${CMAKE_SOURCE_DIR}/scripts/run-test.sh)
  if(T_OWN_DISPLAY)
    list(APPEND executor --own-display)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${executor}")
  if(T_PROPERTIES)
    set(properties PROPERTIES ${T_PROPERTIES})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ${properties})
  foreach(manager IN LISTS T_WINDOW_MANAGERS)
    string(MAKE_C_IDENTIFIER ${manager} list_name)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_PREFIX "${manager}:"
      TEST_LIST ${name}_${list_name}_TESTS
      EXTRA_ARGS --window-manager=${manager}
      ${properties})
  endforeach()
endfunction()

# tarvello_settings_resources(<Name> FRAMEWORK <framework target> SOURCES <product sources...>
#                             [OUTPUT_DIR <folder>])
# Writes, at build time and from the product's own tables, what a host reads
# of the product's settings without loading it: the built-in presets as
# preset documents in <Name>.plugin/Contents/Resources/Presets (so that a
# host can list them and run one by name) and the parameter table
# Contents/Resources/Parameters.ini (so that it can tell the filter's
# settings from another filter's and show them by name). Defines the target
# <Name>_settings_resources for tarvello_add_filter_plugin's RESOURCE_TARGETS;
# OUTPUT_DIR is the bundle's folder when it is not the plug-ins folder.
function(tarvello_settings_resources name)
  cmake_parse_arguments(BP "" "FRAMEWORK;OUTPUT_DIR" "SOURCES" ${ARGN})
  string(TOLOWER ${name} lower)
  set(tool ${lower}_write_settings_resources)
  add_executable(${tool} ${TARVELLO_FRAMEWORK_ROOT}/tools/WriteSettingsResources.cpp ${BP_SOURCES})
  target_include_directories(${tool} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${tool} PRIVATE ${BP_FRAMEWORK})
  if(BP_OUTPUT_DIR)
    set(resources ${BP_OUTPUT_DIR}/${name}.plugin/Contents/Resources)
  else()
    set(resources ${TARVELLO_PLUGINS_DIR}/${name}.plugin/Contents/Resources)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/settings-resources.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${tool} ${resources}/Presets ${resources}/Parameters.ini
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool}
    COMMENT "Writing ${name}'s built-in presets and parameter table into the bundle"
    VERBATIM)
  add_custom_target(${name}_settings_resources DEPENDS ${stamp})
endfunction()
