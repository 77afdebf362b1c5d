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
    <name>SaveFileDialog</name>
    <message numerus="yes">
        <source>Saving %n photo(s):</source>
        <translation>
            <numerusform>Saving %n photo:</numerusform>
            <numerusform>Saving %n photos:</numerusform>
        </translation>
    </message>
</context>
</TS>
