<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Hiçbir zaman</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Aygıtla bağlantı yok</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Tarayıcı başka bir uygulama tarafından kullanılıyor.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Hata oluştu</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>Tarayıcı isteği yerine getirmedi.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Özellikler</translation>
    </message>
</context>
</TS>
