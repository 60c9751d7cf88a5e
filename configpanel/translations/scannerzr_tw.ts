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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>輸入掃描器進入睡眠模式前等待的分鐘數</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>輸入掃描器自動關機前等待的分鐘數</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>更換分紙墊後將掃描計數重設為 0</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>更換滾輪後將掃描計數重設為 0</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>重設為預設關機逾時</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>重設為預設睡眠模式逾時</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>儲存關機欄位中的變更</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>儲存睡眠模式欄位中的變更</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>無法調整此值</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>無法重設此值</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>無法設定此值</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>需要系統管理員權限才能重設此計數器</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>掃描器設定</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>韌體版本:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>序號:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD 版本:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>驅動程式版本:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>首次掃描日期:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>電源設定</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>睡眠模式(&amp;S):</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> 分鐘</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>關機(&amp;P):</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>分紙墊掃描:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>滾輪掃描:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>掃描的總頁數:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>平台:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>ADF(單面):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>ADF(雙面):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>卡紙:</translation>
    </message>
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
</TS>
