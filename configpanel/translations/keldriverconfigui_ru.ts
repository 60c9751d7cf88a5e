<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Параметры устройства</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Параметры драйвера</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Параметры приложения</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Этот параметр можно изменить, только если свойства сканера открыты из панели управления Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Для изменения этого параметра нужны права администратора.</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>Не удалось сохранить параметры драйвера.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Это изменит поведение драйвера WIA. Продолжить?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Выключите и снова включите сканер и нажмите OK.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Параметры по умолчанию</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Последние использованные параметры</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Никогда</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Нет связи с устройством</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Сканер используется другим приложением.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Произошла ошибка</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>Сканер не выполнил запрос.</translation>
    </message>
</context>
</TS>
