# The menu icon, made from the game's own content at build time: quellaret-view
# renders Mabu (the generated model, through the game's renderer, off-screen on
# the Vulkan device: Mesa's CPU device where there is no GPU) and
# quellaret-icon cuts his head out of the picture and scales it to the
# hicolor theme's sizes.
set(QR_ICON_SIZES 16 24 32 48 64 128 256)
set(qr_portrait ${QR_PACKAGING_DIR}/mabu-portrait.png)
set(qr_icon_dir ${QR_PACKAGING_DIR}/icons)
set(qr_icons)
foreach(size ${QR_ICON_SIZES})
  list(APPEND qr_icons ${qr_icon_dir}/${size}x${size}/apps/quellaret.png)
endforeach()

add_custom_command(
  OUTPUT ${qr_portrait}
  COMMAND quellaret-view ${QR_RUN_DIR}/model/mabu.mdl --size 768x768 --out ${qr_portrait} > ${QR_PACKAGING_DIR}/mabu-portrait.txt
  DEPENDS quellaret-view qr_content qr_shaders ${QR_RUN_DIR}/model/mabu.mdl ${QR_RUN_DIR}/model/mabu.png
  COMMENT "Rendering Mabu for the icon")
add_custom_command(
  OUTPUT ${qr_icons}
  COMMAND quellaret-icon ${qr_portrait} ${qr_icon_dir} ${QR_ICON_SIZES}
  DEPENDS quellaret-icon ${qr_portrait}
  COMMENT "Cutting the icon")
add_custom_target(qr_icon ALL DEPENDS ${qr_icons})

foreach(size ${QR_ICON_SIZES})
  install(FILES ${qr_icon_dir}/${size}x${size}/apps/quellaret.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
