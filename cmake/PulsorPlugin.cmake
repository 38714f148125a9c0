# The plug-in in its four formats: the wrappers over the editor library and the layers below it.

# Chosen once and never changed: hosts store these in their projects.
set(PULSOR_LV2_URI "https://vorla-audio.example/plugins/pulsor2")

juce_add_plugin(VorlaPulsor2
    PRODUCT_NAME "VorlaPulsor2"
    PLUGIN_NAME "VorlaPulsor2"
    COMPANY_NAME "VorlaAudio"
    COMPANY_WEBSITE "https://vorla-audio.example"
    DESCRIPTION "Drum synthesiser"
    VERSION 2.4.0
    PLUGIN_MANUFACTURER_CODE Vorl
    PLUGIN_CODE Pls2
    FORMATS VST VST3 LV2 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST2_CATEGORY kPlugCategSynth
    VST3_CATEGORIES Instrument Drum
    LV2URI "${PULSOR_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(VorlaPulsor2 PRIVATE source/pages/PluginEntry.cpp)

# Debian's JUCE ignores the LV2URI argument and writes the bare product name into the manifest.
target_compile_definitions(VorlaPulsor2 PUBLIC
    JucePlugin_LV2URI="${PULSOR_LV2_URI}"
    JUCE_VST3_CAN_REPLACE_VST2=0)

# Hosts that name a VST2 plug-in after its file show "VorlaPulsor2", not "libVorlaPulsor2".
set_target_properties(VorlaPulsor2_VST PROPERTIES PREFIX "")

target_link_libraries(VorlaPulsor2 PUBLIC pulsor_editor)
target_include_directories(VorlaPulsor2 PRIVATE source "${JUCE_MODULES_DIR}" "${PULSOR_VST2_SHIM}")

set(PULSOR_PLUGIN_ARTEFACTS "${CMAKE_CURRENT_BINARY_DIR}/VorlaPulsor2_artefacts/$<CONFIG>")
