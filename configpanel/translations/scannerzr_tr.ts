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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Tarayıcının uyku moduna geçmeden önce kaç dakika beklemesini istediğinizi girin</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Tarayıcının kendini kapatmadan önce kaç dakika beklemesini istediğinizi girin</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Ped değiştirildikten sonra tarama sayacını 0'a sıfırlar</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Silindirler değiştirildikten sonra tarama sayacını 0'a sıfırlar</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Varsayılan kapanma süresine sıfırla</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Varsayılan uyku modu süresine sıfırla</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Kapanma alanındaki değişiklikleri kaydet</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Uyku modu alanındaki değişiklikleri kaydet</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Bu değer ayarlanamaz</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Bu değer sıfırlanamaz</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Bu değer belirlenemez</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Bu sayacı sıfırlamak için yönetici ayrıcalıkları gerekir</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Tarayıcı yapılandırması</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Ürün yazılımı sürümü:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Seri numarası:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD sürümü:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Sürücü sürümü:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>İlk tarama tarihi:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Güç ayarları</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Uyku modu:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> dakika</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Kapanma:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Ped taraması:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Silindir taraması:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Taranan toplam sayfa sayısı:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Düz yataktan:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>ADF'den (tek yüz):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>ADF'den (çift yüz):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Sıkışma:</translation>
    </message>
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
</TS>
