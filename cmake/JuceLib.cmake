# Debian's juce-modules-source ships JUCE's CMake package. Its version file checks for the
# exact version, so no version is requested here.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's "+ds" JUCE has no bundled codecs: link the system ones.
pkg_check_modules(JUCE_SYSDEPS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl freetype2 alsa gl)

add_library(juce_lib STATIC)
target_link_libraries(juce_lib
  PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
          juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl juce::juce_audio_basics
          juce::juce_audio_devices juce::juce_audio_formats juce::juce_audio_processors
          juce::juce_cryptography juce::juce_dsp
  PUBLIC  PkgConfig::JUCE_SYSDEPS juce::juce_recommended_config_flags)
target_compile_definitions(juce_lib
  PUBLIC JUCE_STANDALONE_APPLICATION=1 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0
         JUCE_WEB_BROWSER=0 JUCE_USE_CURL=1 JUCE_MODAL_LOOPS_PERMITTED=1
         JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1 JUCE_USE_MP3AUDIOFORMAT=0
         JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0
  INTERFACE $<TARGET_PROPERTY:juce_lib,COMPILE_DEFINITIONS>)
target_include_directories(juce_lib
  PUBLIC ${PROJECT_SOURCE_DIR}/include
  INTERFACE $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
set_target_properties(juce_lib PROPERTIES POSITION_INDEPENDENT_CODE ON)
