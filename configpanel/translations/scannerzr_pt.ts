<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Sem conexão com o dispositivo</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>O scanner está sendo usado por outro aplicativo.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Ocorreu um erro</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>O scanner não executou a solicitação.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Propriedades</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Esta opção só pode ser alterada quando as propriedades do scanner são abertas pelo Painel de Controle do Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Você precisa de privilégios de administrador para alterar esta configuração.</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Configurações do dispositivo</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Configurações do driver</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Configurações do aplicativo</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>Não foi possível salvar as configurações do driver.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Isso alterará o comportamento do driver WIA. Deseja continuar?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Desligue e ligue o scanner e clique em OK.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Atenção!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Configurações padrão</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Últimas configurações usadas</translation>
    </message>
</context>
</TS>
