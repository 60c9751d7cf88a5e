<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>从不</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>未与设备连接</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>扫描仪正被另一个应用程序使用。</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>发生错误</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>输入扫描仪进入睡眠模式前等待的分钟数</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>输入扫描仪自动关机前等待的分钟数</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>更换分纸垫后将扫描计数重置为 0</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>更换滚轮后将扫描计数重置为 0</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>重置为默认关机超时</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>重置为默认睡眠模式超时</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>保存关机字段中的更改</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>保存睡眠模式字段中的更改</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>无法调整此值</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>无法重置此值</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>无法设置此值</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>需要管理员权限才能重置此计数器</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>扫描仪配置</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>固件版本:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>序列号:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD 版本:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>驱动程序版本:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>首次扫描日期:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>电源设置</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>睡眠模式(&amp;S):</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> 分钟</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>关机(&amp;P):</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>分纸垫扫描:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>滚轮扫描:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>扫描的总页数:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>平板:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>ADF(单面):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>ADF(双面):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>卡纸:</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>只有从 Windows 控制面板打开扫描仪属性窗口时才能更改此选项。</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>您需要管理员权限才能更改此设置。</translation>
    </message>
</context>
</TS>
