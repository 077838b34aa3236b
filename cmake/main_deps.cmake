# pugixml: the table-as-XML files of the users, company and command tables.
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
target_link_libraries(zorv_main PUBLIC PkgConfig::PUGIXML)
