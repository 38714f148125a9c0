# JUCE modules compiled once into a static library.
#
# pulsor_add_juce_library(<name> [HOSTING]) builds the modules the instrument needs. HOSTING adds
# JUCE's VST2, VST3 and LV2 hosting code: only the host tests use that, and it cannot live in the
# plug-in itself because the plug-in wrappers compile the same SDK sources.

set(PULSOR_VST2_SHIM "${CMAKE_CURRENT_LIST_DIR}/../source/platform/vst2")
juce_set_vst2_sdk_path("${PULSOR_VST2_SHIM}")

set(PULSOR_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_formats
    juce_audio_processors
    juce_audio_devices
    juce_audio_utils)

function(pulsor_add_juce_library name)
    cmake_parse_arguments(ARG "HOSTING" "" "" ${ARGN})

    add_library(${name} STATIC)

    set(module_targets)
    set(module_defs)
    foreach(module IN LISTS PULSOR_JUCE_MODULES)
        list(APPEND module_targets juce::${module})
        list(APPEND module_defs JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()

    target_link_libraries(${name}
        PRIVATE ${module_targets}
        PUBLIC
            # Header paths the plug-in wrappers and hosting code need as well.
            juce::juce_vst3_headers
            juce::juce_lilv_headers
            juce::juce_recommended_config_flags
            PkgConfig::PULSOR_SYSTEM_CODECS
            PkgConfig::PULSOR_SYSTEM_IMAGE)

    target_compile_definitions(${name}
        PUBLIC
            ${module_defs}
            JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
            $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_USE_MP3AUDIOFORMAT=1
            JUCE_USE_FLAC=1
            JUCE_USE_OGGVORBIS=1
            JUCE_INCLUDE_FLAC_CODE=0
            JUCE_INCLUDE_OGGVORBIS_CODE=0
            JUCE_INCLUDE_ZLIB_CODE=0
            JUCE_INCLUDE_PNGLIB_CODE=0
            JUCE_INCLUDE_JPEGLIB_CODE=0
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            # Tests and the command-line renderer pump the message loop for a while.
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

    if(ARG_HOSTING)
        target_compile_definitions(${name} PUBLIC
            JUCE_PLUGINHOST_VST=1
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1)
        target_include_directories(${name} PUBLIC "${PULSOR_VST2_SHIM}")
    endif()

    target_include_directories(${name} PUBLIC "${JUCE_MODULES_DIR}")

    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

pulsor_add_juce_library(pulsor_juce)
