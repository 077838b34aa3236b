# Settings stores in XML form.
find_package(pugixml REQUIRED)
target_link_libraries(zorv_main PUBLIC pugixml::pugixml)
