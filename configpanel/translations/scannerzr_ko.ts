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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>스캐너가 절전 모드로 전환되기 전에 대기할 시간(분)을 입력하십시오</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>스캐너가 스스로 꺼지기 전에 대기할 시간(분)을 입력하십시오</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>패드를 교체한 후 스캔 횟수를 0으로 재설정합니다</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>롤러를 교체한 후 스캔 횟수를 0으로 재설정합니다</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>기본 전원 끄기 시간으로 재설정</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>기본 절전 모드 시간으로 재설정</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>전원 끄기 필드의 변경 내용 저장</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>절전 모드 필드의 변경 내용 저장</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>이 값은 조정할 수 없습니다</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>이 값은 재설정할 수 없습니다</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>이 값은 설정할 수 없습니다</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>이 카운터를 재설정하려면 관리자 권한이 필요합니다</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>스캐너 구성</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>펌웨어 버전:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>일련 번호:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD 버전:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>드라이버 버전:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>최초 스캔 날짜:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>전원 설정</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>절전 모드(&amp;S):</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> 분</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>전원 끄기(&amp;P):</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>패드 스캔:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>롤러 스캔:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>스캔한 총 페이지 수:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>평판에서:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>ADF에서(단면):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>ADF에서(양면):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>용지 걸림:</translation>
    </message>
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
</TS>
