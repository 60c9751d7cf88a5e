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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Digite o número de minutos que o scanner deve aguardar antes de entrar no modo de suspensão</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Digite o número de minutos que o scanner deve aguardar antes de se desligar</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Zera a contagem de digitalizações após a substituição da almofada</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Zera a contagem de digitalizações após a substituição dos roletes</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Restaurar o tempo de desligamento padrão</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Restaurar o tempo de suspensão padrão</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Salvar as alterações no campo de desligamento</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Salvar as alterações no campo de suspensão</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Este valor não pode ser ajustado</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Este valor não pode ser redefinido</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Este valor não pode ser definido</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Você precisa de privilégios de administrador para zerar este contador</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Configuração do scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versão do firmware:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Número de série:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versão do LLD:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versão do driver:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Primeira digitalização em:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Configurações de energia</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>Modo de &amp;suspensão:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuto(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Desligamento:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Digitalizações da almofada:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Digitalizações dos roletes:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Número total de páginas digitalizadas:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Da mesa digitalizadora:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Do ADF (simplex):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Do ADF (duplex):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Atolamentos:</translation>
    </message>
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
</TS>
