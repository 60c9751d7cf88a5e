<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>안 함</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>장치와 연결되지 않았습니다</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>다른 응용 프로그램에서 스캐너를 사용하고 있습니다.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>오류 발생</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>스캐너가 요청을 수행하지 않았습니다.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>속성</translation>
    </message>
</context>
</TS>
