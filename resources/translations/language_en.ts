<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>VEKMainWindow</name>
    <message numerus="yes">
        <source>Corrections complete, %n photo(s) saved.</source>
        <translation>
            <numerusform>Corrections complete, %n photo saved.</numerusform>
            <numerusform>Corrections complete, %n photos saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) not saved.</source>
        <translation>
            <numerusform>%n photo not saved.</numerusform>
            <numerusform>%n photos not saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Click below to close the photo(s) you just saved, or click &apos;Done&apos; to leave them open in %1.</source>
        <translation>
            <numerusform>Click below to close the photo you just saved, or click &apos;Done&apos; to leave it open in %1.</numerusform>
            <numerusform>Click below to close the %n photos you just saved, or click &apos;Done&apos; to leave them open in %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Warning: %n photo(s) was not saved.  Click &apos;Leave Photo(s) Open&apos; and save again - and verify the folder where the images will be saved.</source>
        <translation>
            <numerusform>Warning: %n photo was not saved.  Click &apos;Leave photo Open&apos; and save again - and verify the folder where the image will be saved.</numerusform>
            <numerusform>Warning: %n photos were not saved.  Click &apos;Leave photos open&apos; and save again - and verify the folder where the images will be saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Leave photo(s) open</source>
        <translation>
            <numerusform>Leave photo open</numerusform>
            <numerusform>Leave photos open</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Close photo(s)</source>
        <translation>
            <numerusform>Close Photo</numerusform>
            <numerusform>Close Photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done</source>
        <translation>
            <numerusform>Done</numerusform>
            <numerusform>Done</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DropNameCollisionDialog</name>
    <message>
        <source>Duplicated preset</source>
        <translation>Duplicated preset</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog</source>
        <translation>dropNameCollisionDialog</translation>
    </message>
    <message>
        <source>There&apos;s a preset with the same name in that group. Overwrite the existing preset with the one you are dragging, or save this preset with a new name?</source>
        <translation>There&apos;s a preset with the same name in that group. Overwrite the existing preset with the one you are dragging, or save this preset with a new name?</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog/label</source>
        <translation>dropNameCollisionDialog/label</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog/newNameLineEdit</source>
        <translation>dropNameCollisionDialog/newNameLineEdit</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog/cancelButton</source>
        <translation>dropNameCollisionDialog/cancelButton</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog/overwriteButton</source>
        <translation>dropNameCollisionDialog/overwriteButton</translation>
    </message>
    <message>
        <source>Change name</source>
        <translation>Change name</translation>
    </message>
    <message>
        <source>dropNameCollisionDialog/saveAsButton</source>
        <translation>dropNameCollisionDialog/saveAsButton</translation>
    </message>
</context>
<context>
    <name>NewPresetDialog</name>
    <message>
        <source>Save preset</source>
        <translation>Save preset</translation>
    </message>
    <message>
        <source>newPresetDialog</source>
        <translation>newPresetDialog</translation>
    </message>
    <message>
        <source>Preset Name:</source>
        <translation>Preset Name:</translation>
    </message>
    <message>
        <source>newPresetDialog/nameLabel</source>
        <translation>newPresetDialog/nameLabel</translation>
    </message>
    <message>
        <source>Enter a preset name</source>
        <translation>Enter a preset name</translation>
    </message>
    <message>
        <source>newPresetDialog/nameLineEdit</source>
        <translation>newPresetDialog/nameLineEdit</translation>
    </message>
    <message>
        <source>Select a group or type a new group name:</source>
        <translation>Select a group or type a new group name:</translation>
    </message>
    <message>
        <source>newPresetDialog/groupLabel</source>
        <translation>newPresetDialog/groupLabel</translation>
    </message>
    <message>
        <source>Pick a preset group, or type a new group name here</source>
        <translation>Pick a preset group, or type a new group name here</translation>
    </message>
    <message>
        <source>newPresetDialog/newGroupComboBox</source>
        <translation>newPresetDialog/newGroupComboBox</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>newPresetDialog/iconLabel</source>
        <translation>newPresetDialog/iconLabel</translation>
    </message>
    <message>
        <source>newPresetDialog/</source>
        <translation>newPresetDialog/</translation>
    </message>
    <message>
        <source>Describe this preset here (optional)</source>
        <translation>Describe this preset here (optional)</translation>
    </message>
    <message>
        <source>newPresetDialog/descriptionPlainTextEdit</source>
        <translation>newPresetDialog/descriptionPlainTextEdit</translation>
    </message>
    <message>
        <source>Export To API</source>
        <translation>Export To API</translation>
    </message>
    <message>
        <source>newPresetDialog/exportToAPIButton</source>
        <translation>newPresetDialog/exportToAPIButton</translation>
    </message>
    <message>
        <source>Export To Quarn</source>
        <translation>Export To Quarn</translation>
    </message>
    <message>
        <source>newPresetDialog/exportToQuarnButton</source>
        <translation>newPresetDialog/exportToQuarnButton</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>newPresetDialog/cancelButton</source>
        <translation>newPresetDialog/cancelButton</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>newPresetDialog/okButton</source>
        <translation>newPresetDialog/okButton</translation>
    </message>
    <message>
        <source>Replace “%1” in “%2”?</source>
        <translation>Replace “%1” in “%2”?</translation>
    </message>
    <message>
        <source>The preset&apos;s settings, icon and description are replaced.</source>
        <translation>The preset&apos;s settings, icon and description are replaced.</translation>
    </message>
    <message>
        <source>My Presets</source>
        <translation>My Presets</translation>
    </message>
</context>
<context>
    <name>PresetFile</name>
    <message>
        <source>The file could not be opened: %1</source>
        <translation>The file could not be opened: %1</translation>
    </message>
    <message>
        <source>%1 (line %2, column %3)</source>
        <translation>%1 (line %2, column %3)</translation>
    </message>
</context>
<context>
    <name>PresetFolder</name>
    <message>
        <source>The preset file “%1” is damaged: %2. The presets read from it are shown read-only and the file is left as it is.</source>
        <translation>The preset file “%1” is damaged: %2. The presets read from it are shown read-only and the file is left as it is.</translation>
    </message>
    <message>
        <source>The preset file “%1” holds more than one group. Its presets are shown read-only and the file is left as it is.</source>
        <translation>The preset file “%1” holds more than one group. Its presets are shown read-only and the file is left as it is.</translation>
    </message>
    <message>
        <source>The preset file “%1” could not be read: %2. It is left as it is.</source>
        <translation>The preset file “%1” could not be read: %2. It is left as it is.</translation>
    </message>
</context>
<context>
    <name>PresetGroupSaver</name>
    <message>
        <source>The preset group “%1” could not be saved: %2</source>
        <translation>The preset group “%1” could not be saved: %2</translation>
    </message>
</context>
<context>
    <name>PresetIconChooserWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>presetIconChooserWidget</source>
        <translation>presetIconChooserWidget</translation>
    </message>
    <message>
        <source>presetIconChooserWidget/iconList</source>
        <translation>presetIconChooserWidget/iconList</translation>
    </message>
</context>
<context>
    <name>PresetManager</name>
    <message>
        <source>My Presets</source>
        <translation>My Presets</translation>
    </message>
</context>
<context>
    <name>PresetWidget</name>
    <message>
        <source>Imported Presets</source>
        <translation>Imported Presets</translation>
    </message>
    <message>
        <source>edited</source>
        <translation>edited</translation>
    </message>
    <message>
        <source>The presets could not be exported.</source>
        <translation>The presets could not be exported.</translation>
    </message>
    <message>
        <source>“%1” could not be written: %2</source>
        <translation>“%1” could not be written: %2</translation>
    </message>
    <message>
        <source>No presets found</source>
        <translation>No presets found</translation>
    </message>
    <message>
        <source>Only part of the file could be imported.</source>
        <translation>Only part of the file could be imported.</translation>
    </message>
    <message>
        <source>Export to file…</source>
        <translation>Export to file…</translation>
    </message>
    <message>
        <source>Import presets</source>
        <translation>Import presets</translation>
    </message>
</context>
<context>
    <name>SaveFileDialog</name>
    <message numerus="yes">
        <source>Saving %n photo(s):</source>
        <translation>
            <numerusform>Saving %n photo:</numerusform>
            <numerusform>Saving %n photos:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%n photo(s) have changes that are not saved. Do you want to save them?</source>
        <translation>
            <numerusform>%n photo has changes that are not saved. Do you want to save it?</numerusform>
            <numerusform>%n photos have changes that are not saved. Do you want to save them?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>... and %n more.</source>
        <translation>
            <numerusform>... and %n more.</numerusform>
            <numerusform>... and %n more.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SaveFilesTask</name>
    <message numerus="yes">
        <source>... and %n more (the log names every one).</source>
        <translation>
            <numerusform>... and %n more (the log names it).</numerusform>
            <numerusform>... and %n more (the log names every one).</numerusform>
        </translation>
    </message>
</context>
</TS>
