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
</context>
</TS>
