<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Введите, сколько минут сканер должен ждать перед переходом в спящий режим</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Введите, сколько минут сканер должен ждать перед выключением</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Сбросить счётчик сканирований на 0 после замены прокладки</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Сбросить счётчик сканирований на 0 после замены роликов</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Восстановить время до выключения по умолчанию</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Восстановить время до спящего режима по умолчанию</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Сохранить изменения в поле выключения</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Сохранить изменения в поле спящего режима</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Это значение нельзя изменить</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Это значение нельзя сбросить</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Это значение нельзя задать</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Для сброса этого счётчика нужны права администратора</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Настройка сканера</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Версия микропрограммы:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Версия LLD:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Версия драйвера:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Первое сканирование:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Параметры питания</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Спящий режим:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> мин.</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Выключение:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Сканирований с прокладкой:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Сканирований с роликами:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Всего отсканировано страниц:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Со стекла:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Из АПД (одностороннее):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Из АПД (двустороннее):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Замятия:</translation>
    </message>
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
</TS>
