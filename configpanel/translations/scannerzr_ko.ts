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
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>이 옵션은 Windows 제어판에서 스캐너 속성 창을 연 경우에만 변경할 수 있습니다.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>이 설정을 변경하려면 관리자 권한이 필요합니다.</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>장치 설정</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>드라이버 설정</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>응용 프로그램 설정</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>드라이버 설정을 저장할 수 없습니다.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>WIA 드라이버 동작이 변경됩니다. 계속하시겠습니까?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>스캐너의 전원을 껐다 켠 다음 확인을 클릭하십시오.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>주의!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>기본 설정</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>마지막으로 사용한 설정</translation>
    </message>
</context>
</TS>
