# Generated resources: images and sounds are drawn and synthesised by small programs in tools/,
# so the repository holds their source rather than opaque binaries.
# A browser build makes them with the same programs built for the machine it runs on (asked every build,
# so they follow their sources; an unchanged program is not rebuilt).
if(EMSCRIPTEN)
  include(ExternalProject)
  set(HOST_TOOLS ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(host_tools SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools BINARY_DIR ${HOST_TOOLS}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    INSTALL_COMMAND "" BUILD_ALWAYS ON BUILD_BYPRODUCTS ${HOST_TOOLS}/make_images ${HOST_TOOLS}/make_sounds)
  add_executable(make_images IMPORTED)
  set_target_properties(make_images PROPERTIES IMPORTED_LOCATION ${HOST_TOOLS}/make_images)
  add_executable(make_sounds IMPORTED)
  set_target_properties(make_sounds PROPERTIES IMPORTED_LOCATION ${HOST_TOOLS}/make_sounds)
  add_dependencies(make_images host_tools)
  add_dependencies(make_sounds host_tools)
else()
  add_executable(make_images tools/make_images.cpp)
  target_link_libraries(make_images PRIVATE PkgConfig::CAIRO)
  add_executable(make_sounds tools/make_sounds.cpp)
  target_link_libraries(make_sounds PRIVATE PkgConfig::SNDFILE)
endif()

set(GENERATED_IMAGES cross.png level.0.png level.1.png level.2.png level.3.png level.4.png indicator.png)
list(TRANSFORM GENERATED_IMAGES REPLACE "\\.png$" "@2x.png" OUTPUT_VARIABLE RETINA_IMAGES)
list(APPEND GENERATED_IMAGES ${RETINA_IMAGES})
list(TRANSFORM GENERATED_IMAGES PREPEND ${TRELVO_RESOURCE_DIR}/ OUTPUT_VARIABLE IMAGE_OUTPUTS)
add_custom_command(OUTPUT ${IMAGE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRELVO_RESOURCE_DIR}
  COMMAND make_images ${TRELVO_RESOURCE_DIR}
  DEPENDS make_images COMMENT "Drawing image resources")

set(SOUND_OUTPUTS ${TRELVO_RESOURCE_DIR}/errorSound.caf ${TRELVO_RESOURCE_DIR}/sirenSound.caf
  ${TRELVO_RESOURCE_DIR}/errorSound.mp3 ${TRELVO_RESOURCE_DIR}/sirenSound.mp3)
add_custom_command(OUTPUT ${SOUND_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRELVO_RESOURCE_DIR}
  COMMAND make_sounds ${TRELVO_RESOURCE_DIR}
  DEPENDS make_sounds COMMENT "Synthesising sound resources")

# Hand-written resources (layouts, fonts configuration, settings) are copied as they stand.
file(GLOB_RECURSE STATIC_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(COPIED_RESOURCES)
foreach(src ${STATIC_RESOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/resources ${src})
  set(dst ${TRELVO_RESOURCE_DIR}/${rel})
  add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst} DEPENDS ${src})
  list(APPEND COPIED_RESOURCES ${dst})
endforeach()

add_custom_target(trelvo_resources ALL DEPENDS ${IMAGE_OUTPUTS} ${SOUND_OUTPUTS} ${COPIED_RESOURCES})
