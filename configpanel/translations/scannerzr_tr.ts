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
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Bu seçenek yalnızca tarayıcı özellikleri Windows Denetim Masası'ndan açıldığında değiştirilebilir.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Bu ayarı değiştirmek için yönetici ayrıcalıklarına ihtiyacınız var.</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Aygıt ayarları</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Sürücü ayarları</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Uygulama ayarları</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>Sürücü ayarları kaydedilemedi.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Bu, WIA sürücüsünün davranışını değiştirecek. Devam etmek istiyor musunuz?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Tarayıcıyı kapatıp açın ve Tamam'a tıklayın.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Dikkat!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Varsayılan ayarlar</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Son kullanılan ayarlar</translation>
    </message>
</context>
</TS>
