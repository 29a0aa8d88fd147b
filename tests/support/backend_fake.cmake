# The backend fake as a library of its own: the tests link it through qvl_test_support, and the local
# development backend (tools/dev_backend) is built on it without the application module.
if(NOT TARGET qvl_backend_fake)
  add_library(qvl_backend_fake STATIC ${CMAKE_CURRENT_LIST_DIR}/backend_fake.cpp ${CMAKE_CURRENT_LIST_DIR}/backend_fake.h)
  target_include_directories(qvl_backend_fake PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(qvl_backend_fake PUBLIC Qt6::Core Qt6::Network Qt6::HttpServer Qt6::WebSockets
    nlohmann_json::nlohmann_json)
  set_target_properties(qvl_backend_fake PROPERTIES AUTOMOC ON)
endif()
