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
        <source>The scanner did not carry out the request.</source>
        <translation>扫描仪未执行该请求。</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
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
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>驱动程序设置</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>应用程序设置</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>无法保存驱动程序设置。</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>这将更改 WIA 驱动程序的行为。是否继续？</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>请关闭并重新打开扫描仪电源，然后单击“确定”。</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>注意！</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>默认设置</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>上次使用的设置</translation>
    </message>
</context>
</TS>
