# Generated resources: images and sounds are drawn and synthesised by small programs in tools/,
# so the repository holds their source rather than opaque binaries.
add_executable(make_images tools/make_images.cpp)
target_link_libraries(make_images PRIVATE PkgConfig::CAIRO)
add_executable(make_sounds tools/make_sounds.cpp)
target_link_libraries(make_sounds PRIVATE PkgConfig::SNDFILE)

set(GENERATED_IMAGES cross.png level.0.png level.1.png level.2.png level.3.png level.4.png indicator.png)
list(TRANSFORM GENERATED_IMAGES REPLACE "\\.png$" "@2x.png" OUTPUT_VARIABLE RETINA_IMAGES)
list(APPEND GENERATED_IMAGES ${RETINA_IMAGES})
list(TRANSFORM GENERATED_IMAGES PREPEND ${TRELVO_RESOURCE_DIR}/ OUTPUT_VARIABLE IMAGE_OUTPUTS)
add_custom_command(OUTPUT ${IMAGE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRELVO_RESOURCE_DIR}
  COMMAND make_images ${TRELVO_RESOURCE_DIR}
  DEPENDS make_images COMMENT "Drawing image resources")

set(SOUND_OUTPUTS ${TRELVO_RESOURCE_DIR}/errorSound.caf ${TRELVO_RESOURCE_DIR}/sirenSound.caf)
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
