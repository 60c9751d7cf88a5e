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
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>只有從 Windows 控制台開啟掃描器內容視窗時，才能變更此選項。</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>您需要系統管理員權限才能變更此設定。</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>裝置設定</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>驅動程式設定</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>應用程式設定</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>無法儲存驅動程式設定。</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>這將變更 WIA 驅動程式的行為。是否要繼續？</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>請將掃描器關閉再開啟，然後按一下「確定」。</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>注意！</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>預設設定</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>上次使用的設定</translation>
    </message>
</context>
</TS>
