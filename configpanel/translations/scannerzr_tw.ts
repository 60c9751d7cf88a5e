<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>永不</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>未與裝置連線</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>掃描器正由其他應用程式使用。</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>發生錯誤</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>掃描器未執行此要求。</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>內容</translation>
    </message>
</context>
</TS>
