#!/usr/bin/env python3
"""Writes the localisation files data/localization/strings_<language>.xml.

Every language gets exactly the keys of the table below, in this order. The files are committed;
run this script again after changing a text and review the diff.

Every key needs a text in every language. The only exceptions are the texts of KEPT_IN_ENGLISH,
which every language shows in English; a language that writes a text as English does must say so
in SAME_AS_ENGLISH. Both kinds are written with translatable="false", so that a check of the shown
texts can tell them from texts left untranslated.
"""

import pathlib
import sys
from xml.sax.saxutils import escape

sys.dont_write_bytecode = True
from generate_data import SCENE_PLAY_TIME_MS, LOW_LEVEL_PLAY_TIME_MS, TESTLIST_5_0
from localization_documents import DOCUMENTS
from localization_languages import SHELL_LANGUAGES, SYSTEM_INFO_LANGUAGES
from localization_shell import DEVICE_TEXTS, LOADING_TEXTS, MESSAGE_TITLES, RESULT_TEXTS, SHELL, SYSTEM_INFO

DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "localization"

LANGUAGES = ["en", "de", "es-AR", "ja", "pt-BR", "ru", "zh-TW", "zh"]

# Texts that every language shows in English, by key, each group with its reason.
KEPT_IN_ENGLISH = {
    # The graphics-interface selector of the home page: its texts are fixed in English in every
    # release, and its layout is built around them.
    "Select API": "selector", "Select Device": "selector", "Select": "selector",
    "Select API and device": "selector", "Ok": "selector",
    # The licence agreement and the terms of use bind in their English wording.
    "LicenseDialogBody": "legal text", "PrivacyDialogBody": "legal text",
    # Names of programming interfaces and standards.
    "egl": "name", "gles": "name", "gl": "name", "pcie": "name", "bluetooth": "name",
}

# Texts that a language writes as English does, by language.
SAME_AS_ENGLISH = {
    "de": {"OK", "Info", "Offscreen", "Name", "Build", "Multi-GPU", "Renderer", "min", "ALU", "Diagonal", "FPS"},
    "es-AR": {"Info", "No", "Chipset", "Diagonal", "Error", "min", "Wi-Fi", "FPS"},
    "ja": {"OK", "CPU", "GPU", "ALU", "Wi-Fi"},
    "pt-BR": {"OK", "Info", "Chipset", "Diagonal", "Driver", "min", "ALU", "Wi-Fi", "FPS"},
    "ru": {"Wi-Fi"},
    "zh-TW": {"ALU", "Wi-Fi"},
    "zh": {"ALU", "Wi-Fi"},
}

# key: texts in the order of LANGUAGES.
MESSAGES = {
    "AlreadyRunningTitle": ["Already running", "Läuft bereits", "Ya está en ejecución", "既に実行中です",
                            "Já está em execução", "Уже запущено", "已在執行中", "已在运行"],
    "AlreadyRunningBody": ["Another instance of the benchmark is already running.",
                           "Eine andere Instanz des Benchmarks läuft bereits.",
                           "Ya hay otra instancia del benchmark en ejecución.",
                           "ベンチマークの別のインスタンスが既に実行中です。",
                           "Outra instância do benchmark já está em execução.",
                           "Другой экземпляр бенчмарка уже запущен.",
                           "另一個基準測試執行個體已在執行中。",
                           "另一个基准测试实例已在运行。"],
    "BatteryConnectedTitle": ["Unplug charger", "Ladegerät trennen", "Cargador conectado", "充電器が接続されています",
                              "Carregador conectado", "Зарядное устройство подключено", "已連接充電器", "已连接充电器"],
    "BatteryConnectedBody": ["This test cannot be started with the battery charger plugged in.",
                             "Dieser Test kann bei angeschlossenem Ladegerät nicht gestartet werden.",
                             "Desconectá el cargador para ejecutar la prueba de batería.",
                             "バッテリーテストを実行するには充電器を外してください。",
                             "Desconecte o carregador para executar o teste de bateria.",
                             "Отключите зарядное устройство, чтобы запустить тест батареи.",
                             "請拔除充電器以執行電池測試。",
                             "请拔下充电器以运行电池测试。"],
    "BenchmarkErrorTitle": ["Benchmark error", "Benchmark-Fehler", "Error del benchmark", "ベンチマークエラー",
                            "Erro do benchmark", "Ошибка бенчмарка", "基準測試錯誤", "基准测试错误"],
    "BenchmarkErrorBody": ["The test could not be completed.", "Der Test konnte nicht abgeschlossen werden.",
                           "No se pudo completar la prueba.", "テストを完了できませんでした。",
                           "Não foi possível concluir o teste.", "Не удалось завершить тест.",
                           "無法完成測試。", "无法完成测试。"],
    "STATUS_CANNOT_CREATE_TESTTitle": ["Test not available", "Test nicht verfügbar", "Prueba no disponible",
                                       "テストを利用できません", "Teste indisponível", "Тест недоступен",
                                       "測試無法使用", "测试不可用"],
    "STATUS_CANNOT_CREATE_TESTBody": ["The test could not be created. Check that the test libraries are installed.",
                                      "Der Test konnte nicht erstellt werden. Prüfen Sie, ob die Testbibliotheken "
                                      "installiert sind.",
                                      "No se pudo crear la prueba. Verificá que las bibliotecas de pruebas estén "
                                      "instaladas.",
                                      "テストを作成できませんでした。テストライブラリがインストールされているか確認してください。",
                                      "Não foi possível criar o teste. Verifique se as bibliotecas de teste estão "
                                      "instaladas.",
                                      "Не удалось создать тест. Проверьте, установлены ли библиотеки тестов.",
                                      "無法建立測試。請確認已安裝測試程式庫。",
                                      "无法创建测试。请检查是否已安装测试库。"],
    "DamagedResultsTitle": ["Results file damaged", "Ergebnisdatei beschädigt", "Archivo de resultados dañado",
                            "結果ファイルが破損しています", "Arquivo de resultados danificado", "Файл результатов повреждён",
                            "結果檔案已損毀", "结果文件已损坏"],
    "DamagedResultsBody": ["The results file could not be read and was moved to %s. A new, empty results file is "
                           "used from now on.",
                           "Die Ergebnisdatei konnte nicht gelesen werden und wurde nach %s verschoben. Ab jetzt wird "
                           "eine neue, leere Ergebnisdatei verwendet.",
                           "No se pudo leer el archivo de resultados y se movió a %s. A partir de ahora se usa un "
                           "archivo de resultados nuevo y vacío.",
                           "結果ファイルを読み込めなかったため、%s に移動しました。今後は新しい空の結果ファイルを使用します。",
                           "Não foi possível ler o arquivo de resultados, e ele foi movido para %s. A partir de agora "
                           "é usado um novo arquivo de resultados vazio.",
                           "Не удалось прочитать файл результатов, он перемещён в %s. Теперь используется новый "
                           "пустой файл результатов.",
                           "無法讀取結果檔案，已將其移至 %s。今後將使用新的空白結果檔案。",
                           "无法读取结果文件，已将其移动到 %s。今后将使用新的空结果文件。"],
    "DatabaseErrorTitle": ["Database error", "Datenbankfehler", "Error de base de datos", "データベースエラー",
                           "Erro no banco de dados", "Ошибка базы данных", "資料庫錯誤", "数据库错误"],
    "DatabaseErrorBody": ["The results database could not be read or written.",
                          "Die Ergebnisdatenbank konnte nicht gelesen oder geschrieben werden.",
                          "No se pudo leer ni escribir la base de datos de resultados.",
                          "結果データベースを読み書きできませんでした。",
                          "Não foi possível ler ou gravar o banco de dados de resultados.",
                          "Не удалось прочитать или записать базу данных результатов.",
                          "無法讀取或寫入結果資料庫。",
                          "无法读取或写入结果数据库。"],
    "EmailTakenDialogTitle": ["E-mail in use", "E-Mail bereits verwendet", "Correo en uso", "メールアドレスは使用済みです",
                              "E-mail em uso", "Адрес уже используется", "電子郵件已被使用", "电子邮件已被使用"],
    "EmailTakenDialogBody": ["An account with this e-mail address already exists.",
                             "Es gibt bereits ein Konto mit dieser E-Mail-Adresse.",
                             "Ya existe una cuenta con esta dirección de correo.",
                             "このメールアドレスのアカウントは既に存在します。",
                             "Já existe uma conta com este endereço de e-mail.",
                             "Учётная запись с этим адресом электронной почты уже существует.",
                             "已有帳戶使用此電子郵件地址。",
                             "已有账户使用此电子邮件地址。"],
    "FocusLostTitle": ["Test interrupted", "Test unterbrochen", "Prueba interrumpida", "テストが中断されました",
                       "Teste interrompido", "Тест прерван", "測試已中斷", "测试已中断"],
    "FocusLostBody": ["The benchmark window lost the focus during the test.",
                      "Das Benchmark-Fenster hat während des Tests den Fokus verloren.",
                      "La ventana del benchmark perdió el foco durante la prueba.",
                      "テスト中にベンチマークウィンドウのフォーカスが失われました。",
                      "A janela do benchmark perdeu o foco durante o teste.",
                      "Окно бенчмарка потеряло фокус во время теста.",
                      "測試期間基準測試視窗失去焦點。",
                      "测试期间基准测试窗口失去焦点。"],
    "InternalErrorTitle": ["Internal error", "Interner Fehler", "Error interno", "内部エラー",
                           "Erro interno", "Внутренняя ошибка", "內部錯誤", "内部错误"],
    "InternalErrorBody": ["An unexpected error occurred. The application will close.",
                          "Ein unerwarteter Fehler ist aufgetreten. Die Anwendung wird beendet.",
                          "Ocurrió un error inesperado. La aplicación se cerrará.",
                          "予期しないエラーが発生しました。アプリケーションを終了します。",
                          "Ocorreu um erro inesperado. O aplicativo será fechado.",
                          "Произошла непредвиденная ошибка. Приложение будет закрыто.",
                          "發生未預期的錯誤。應用程式將關閉。",
                          "发生意外错误。应用程序将关闭。"],
    "InvalidCredentialsTitle": ["Login failed", "Anmeldung fehlgeschlagen", "Error al iniciar sesión",
                                "ログインに失敗しました", "Falha no login", "Ошибка входа", "登入失敗", "登录失败"],
    "InvalidCredentialsBody": ["The user name or password is incorrect.",
                               "Benutzername oder Passwort ist falsch.",
                               "El nombre de usuario o la contraseña son incorrectos.",
                               "ユーザー名またはパスワードが正しくありません。",
                               "O nome de usuário ou a senha estão incorretos.",
                               "Неверное имя пользователя или пароль.",
                               "使用者名稱或密碼不正確。",
                               "用户名或密码不正确。"],
    "InvalidEmailDialogTitle": ["Invalid e-mail", "Ungültige E-Mail", "Correo no válido", "無効なメールアドレス",
                                "E-mail inválido", "Неверный адрес", "電子郵件無效", "电子邮件无效"],
    "InvalidEmailDialogBody": ["Please enter a valid e-mail address.",
                               "Bitte geben Sie eine gültige E-Mail-Adresse ein.",
                               "Ingresá una dirección de correo válida.",
                               "有効なメールアドレスを入力してください。",
                               "Digite um endereço de e-mail válido.",
                               "Введите действительный адрес электронной почты.",
                               "請輸入有效的電子郵件地址。",
                               "请输入有效的电子邮件地址。"],
    "NetworkErrorTitle": ["Network error", "Netzwerkfehler", "Error de red", "ネットワークエラー",
                          "Erro de rede", "Ошибка сети", "網路錯誤", "网络错误"],
    "NetworkErrorBody": ["The server could not be reached. Check the internet connection.",
                         "Der Server ist nicht erreichbar. Prüfen Sie die Internetverbindung.",
                         "No se pudo conectar con el servidor. Verificá la conexión a internet.",
                         "サーバーに接続できませんでした。インターネット接続を確認してください。",
                         "Não foi possível acessar o servidor. Verifique a conexão com a internet.",
                         "Не удалось связаться с сервером. Проверьте подключение к интернету.",
                         "無法連線到伺服器。請檢查網際網路連線。",
                         "无法连接到服务器。请检查互联网连接。"],
    "OutdatedDialogTitle": ["Update required", "Aktualisierung erforderlich", "Actualización necesaria",
                            "アップデートが必要です", "Atualização necessária", "Требуется обновление",
                            "需要更新", "需要更新"],
    "OutdatedDialogBody": ["This version of the benchmark is outdated. Please install the latest version.",
                           "Diese Version des Benchmarks ist veraltet. Bitte installieren Sie die neueste Version.",
                           "Esta versión del benchmark está desactualizada. Instalá la versión más reciente.",
                           "このバージョンのベンチマークは古くなっています。最新バージョンをインストールしてください。",
                           "Esta versão do benchmark está desatualizada. Instale a versão mais recente.",
                           "Эта версия бенчмарка устарела. Установите последнюю версию.",
                           "此版本的基準測試已過時。請安裝最新版本。",
                           "此版本的基准测试已过时。请安装最新版本。"],
    "PrimaryScreenTitle": ["Primary screen", "Hauptbildschirm", "Pantalla principal", "メイン画面",
                           "Tela principal", "Основной экран", "主螢幕", "主屏幕"],
    "PrimaryScreenBody": ["Move the benchmark window to the primary screen to run the tests.",
                          "Verschieben Sie das Benchmark-Fenster auf den Hauptbildschirm, um die Tests auszuführen.",
                          "Mové la ventana del benchmark a la pantalla principal para ejecutar las pruebas.",
                          "テストを実行するには、ベンチマークウィンドウをメイン画面に移動してください。",
                          "Mova a janela do benchmark para a tela principal para executar os testes.",
                          "Переместите окно бенчмарка на основной экран, чтобы запустить тесты.",
                          "請將基準測試視窗移至主螢幕以執行測試。",
                          "请将基准测试窗口移到主屏幕以运行测试。"],
    "SyncErrorDialogTitle": ["Download failed", "Download fehlgeschlagen", "Error de descarga", "ダウンロードに失敗しました",
                             "Falha no download", "Ошибка загрузки", "下載失敗", "下载失败"],
    "SyncErrorDialogBody": ["The test data could not be downloaded.",
                            "Die Testdaten konnten nicht heruntergeladen werden.",
                            "No se pudieron descargar los datos de las pruebas.",
                            "テストデータをダウンロードできませんでした。",
                            "Não foi possível baixar os dados de teste.",
                            "Не удалось загрузить данные тестов.",
                            "無法下載測試資料。",
                            "无法下载测试数据。"],
    "UsernameTakenDialogTitle": ["User name taken", "Benutzername vergeben", "Nombre de usuario en uso",
                                 "ユーザー名は使用済みです", "Nome de usuário em uso", "Имя пользователя занято",
                                 "使用者名稱已被使用", "用户名已被使用"],
    "UsernameTakenDialogBody": ["This user name is already in use.", "Dieser Benutzername wird bereits verwendet.",
                                "Este nombre de usuario ya está en uso.", "このユーザー名は既に使用されています。",
                                "Este nome de usuário já está em uso.", "Это имя пользователя уже используется.",
                                "此使用者名稱已被使用。", "此用户名已被使用。"],
}

STATES = {
    "Loading": ["Loading…", "Wird geladen…", "Cargando…", "読み込み中…", "Carregando…", "Загрузка…", "載入中…", "加载中…"],
    "LoadingDeviceInfo": ["Collecting device information…", "Geräteinformationen werden erfasst…",
                          "Recopilando información del dispositivo…", "デバイス情報を収集中…",
                          "Coletando informações do dispositivo…", "Сбор сведений об устройстве…",
                          "正在收集裝置資訊…", "正在收集设备信息…"],
    "ConnectingToServer": ["Connecting to the server…", "Verbindung zum Server wird hergestellt…",
                           "Conectando con el servidor…", "サーバーに接続中…", "Conectando ao servidor…",
                           "Подключение к серверу…", "正在連線到伺服器…", "正在连接服务器…"],
    "Synchronization": ["Downloading test data…", "Testdaten werden heruntergeladen…",
                        "Descargando datos de las pruebas…", "テストデータをダウンロード中…",
                        "Baixando dados de teste…", "Загрузка данных тестов…", "正在下載測試資料…", "正在下载测试数据…"],
    "STATUS_FAILED": ["Failed", "Fehlgeschlagen", "Falló", "失敗", "Falhou", "Ошибка", "失敗", "失败"],
    "STATUS_CANCELLED": ["Cancelled", "Abgebrochen", "Cancelada", "キャンセル", "Cancelado", "Отменено", "已取消", "已取消"],
    "Results_NA": ["N/A", "k. A.", "N/D", "なし", "N/D", "Н/Д", "無", "无"],
    "BestResults": ["Best results", "Beste Ergebnisse", "Mejores resultados", "最高記録", "Melhores resultados",
                    "Лучшие результаты", "最佳結果", "最佳结果"],
    "Your Device": ["Your device", "Ihr Gerät", "Tu dispositivo", "お使いのデバイス", "Seu dispositivo",
                    "Ваше устройство", "您的裝置", "您的设备"],
    "STATUS_INTEL_ON_AMD": ["Intel CPUs with AMD APP SDK are not supported",
                            "Intel-Prozessoren mit dem AMD APP SDK werden nicht unterstützt",
                            "Los procesadores Intel con AMD APP SDK no son compatibles",
                            "AMD APP SDK での Intel CPU はサポートされていません",
                            "CPUs Intel com AMD APP SDK não são compatíveis",
                            "Процессоры Intel с AMD APP SDK не поддерживаются",
                            "不支援搭配 AMD APP SDK 的 Intel CPU",
                            "不支持搭配 AMD APP SDK 的 Intel CPU"],
    "STATUS_OCL10": ["OpenCL 1.0 devices are not supported", "OpenCL-1.0-Geräte werden nicht unterstützt",
                     "Los dispositivos OpenCL 1.0 no son compatibles", "OpenCL 1.0 デバイスはサポートされていません",
                     "Dispositivos OpenCL 1.0 não são compatíveis", "Устройства OpenCL 1.0 не поддерживаются",
                     "不支援 OpenCL 1.0 裝置", "不支持 OpenCL 1.0 设备"],
    "STATUS_OCL_OLDDRIVER": ["Please update your device drivers", "Bitte aktualisieren Sie Ihre Gerätetreiber",
                             "Actualizá los controladores del dispositivo", "デバイスドライバーを更新してください",
                             "Atualize os drivers do dispositivo", "Обновите драйверы устройства",
                             "請更新裝置驅動程式", "请更新设备驱动程序"],
    "ApiNotSupported": ["Not supported on this device", "Auf diesem Gerät nicht unterstützt",
                        "No compatible con este dispositivo", "このデバイスではサポートされていません",
                        "Não compatível com este dispositivo", "Не поддерживается на этом устройстве",
                        "此裝置不支援", "此设备不支持"],
    "Missing_battery": ["Requires a battery", "Erfordert einen Akku", "Requiere una batería", "バッテリーが必要です",
                        "Requer uma bateria", "Требуется батарея", "需要電池", "需要电池"],
    "Missing_tessellation": ["Requires tessellation support", "Erfordert Tessellierung",
                             "Requiere soporte de teselado", "テッセレーションのサポートが必要です",
                             "Requer suporte a tesselação", "Требуется поддержка тесселяции",
                             "需要曲面細分支援", "需要曲面细分支持"],
    "Missing_memory2gb": ["Requires 2 GB of graphics memory", "Erfordert 2 GB Grafikspeicher",
                          "Requiere 2 GB de memoria gráfica", "2 GB のグラフィックメモリが必要です",
                          "Requer 2 GB de memória gráfica", "Требуется 2 ГБ видеопамяти",
                          "需要 2 GB 顯示記憶體", "需要 2 GB 显存"],
    "Missing_library": ["Not available here: the test library is not installed",
                        "Hier nicht verfügbar: die Testbibliothek ist nicht installiert",
                        "No disponible acá: la biblioteca de la prueba no está instalada",
                        "ここでは利用できません: テストライブラリがインストールされていません",
                        "Não disponível aqui: a biblioteca do teste não está instalada",
                        "Здесь недоступно: библиотека теста не установлена",
                        "此處無法使用：未安裝測試程式庫", "此处不可用：未安装测试库"],
    "group_high_level": ["High-level tests", "High-Level-Tests", "Pruebas de alto nivel", "ハイレベルテスト",
                         "Testes de alto nível", "Высокоуровневые тесты", "高階測試", "高级测试"],
    "group_low_level": ["Low-level tests", "Low-Level-Tests", "Pruebas de bajo nivel", "ローレベルテスト",
                        "Testes de baixo nível", "Низкоуровневые тесты", "低階測試", "低级测试"],
    "group_special": ["Special tests", "Spezialtests", "Pruebas especiales", "特殊テスト", "Testes especiais",
                      "Специальные тесты", "特殊測試", "特殊测试"],
    "group_battery": ["Battery tests", "Akkutests", "Pruebas de batería", "バッテリーテスト", "Testes de bateria",
                      "Тесты батареи", "電池測試", "电池测试"],
    "Battery": ["Battery", "Akku", "Batería", "バッテリー", "Bateria", "Батарея", "電池", "电池"],
    "Charging": ["Charging", "Wird geladen", "Cargando", "充電中", "Carregando", "Заряжается", "充電中", "正在充电"],
    "Discharging": ["Discharging", "Wird entladen", "Descargando", "放電中", "Descarregando", "Разряжается",
                    "放電中", "正在放电"],
    "Not charging": ["Not charging", "Wird nicht geladen", "No se está cargando", "充電していません",
                     "Não está carregando", "Не заряжается", "未充電", "未在充电"],
    "Full": ["Full", "Voll", "Completa", "フル充電", "Completa", "Полностью заряжена", "已充滿", "已充满"],
    "Unknown": ["Unknown", "Unbekannt", "Desconocido", "不明", "Desconhecido", "Неизвестно", "未知", "未知"],
}

# Test descriptions: "<test name>_desc". Each text is built from one template per kind.
TEMPLATES = {
    "scene": ["Renders the scene {scene} with {api}. A run takes about {s} seconds.",
              "Rendert die Szene {scene} mit {api}. Ein Durchlauf dauert etwa {s} Sekunden.",
              "Renderiza la escena {scene} con {api}. Cada ejecución dura unos {s} segundos.",
              "{api} で {scene} シーンを描画します。1 回の実行は約 {s} 秒です。",
              "Renderiza a cena {scene} com {api}. Cada execução leva cerca de {s} segundos.",
              "Отрисовывает сцену {scene} с помощью {api}. Один прогон длится около {s} секунд.",
              "以 {api} 繪製 {scene} 場景。每次執行約 {s} 秒。",
              "使用 {api} 渲染 {scene} 场景。每次运行约 {s} 秒。"],
    "low": ["Measures {what} with {api}. A run takes about {s} seconds.",
            "Misst {what} mit {api}. Ein Durchlauf dauert etwa {s} Sekunden.",
            "Mide {what} con {api}. Cada ejecución dura unos {s} segundos.",
            "{api} で{what}を測定します。1 回の実行は約 {s} 秒です。",
            "Mede {what} com {api}. Cada execução leva cerca de {s} segundos.",
            "Измеряет {what} с помощью {api}. Один прогон длится около {s} секунд.",
            "以 {api} 測量{what}。每次執行約 {s} 秒。",
            "使用 {api} 测量{what}。每次运行约 {s} 秒。"],
    "qmatch": ["Compares one rendered frame of the {scene} scene with a reference image ({api}{highp}). "
               "Takes a few seconds.",
               "Vergleicht ein gerendertes Bild der Szene {scene} mit einem Referenzbild ({api}{highp}). "
               "Dauert wenige Sekunden.",
               "Compara un cuadro renderizado de la escena {scene} con una imagen de referencia ({api}{highp}). "
               "Dura pocos segundos.",
               "{scene} シーンの描画フレームを参照画像と比較します（{api}{highp}）。数秒で終わります。",
               "Compara um quadro renderizado da cena {scene} com uma imagem de referência ({api}{highp}). "
               "Leva poucos segundos.",
               "Сравнивает отрисованный кадр сцены {scene} с эталонным изображением ({api}{highp}). "
               "Занимает несколько секунд.",
               "將 {scene} 場景的一個繪製畫面與參考影像比較（{api}{highp}）。只需數秒。",
               "将 {scene} 场景的一帧渲染画面与参考图像比较（{api}{highp}）。只需几秒。"],
    "battery": ["Repeats the {scene} scene with {api} on battery and estimates the battery life. "
                "Each of its 30 loops takes about {s} seconds.",
                "Wiederholt die Szene {scene} mit {api} im Akkubetrieb und schätzt die Akkulaufzeit. "
                "Jede der 30 Runden dauert etwa {s} Sekunden.",
                "Repite la escena {scene} con {api} usando la batería y estima su duración. "
                "Cada una de sus 30 vueltas dura unos {s} segundos.",
                "バッテリー駆動で {api} の {scene} シーンを繰り返し、バッテリー持続時間を推定します。"
                "30 回の各ループは約 {s} 秒です。",
                "Repete a cena {scene} com {api} na bateria e estima a autonomia. "
                "Cada uma das 30 voltas leva cerca de {s} segundos.",
                "Повторяет сцену {scene} с помощью {api} от батареи и оценивает время работы. "
                "Каждый из 30 циклов длится около {s} секунд.",
                "以電池供電並用 {api} 重複 {scene} 場景，估算電池續航力。30 次循環每次約 {s} 秒。",
                "使用电池供电并以 {api} 重复 {scene} 场景，估算电池续航时间。30 次循环每次约 {s} 秒。"],
}

HIGH_PRECISION = [", high precision", ", hohe Genauigkeit", ", alta precisión", "、高精度", ", alta precisão",
                  ", высокая точность", "，高精度", "，高精度"]

MEASURES = {
    "tessellation": ["tessellation performance", "die Tessellierungsleistung", "el rendimiento de teselado",
                     "テッセレーション性能", "o desempenho de tesselação", "производительность тесселяции",
                     "曲面細分效能", "曲面细分性能"],
    "alu": ["shader arithmetic throughput", "den Shader-Rechendurchsatz", "el rendimiento aritmético de shaders",
            "シェーダー演算性能", "o desempenho aritmético de shaders", "арифметическую производительность шейдеров",
            "著色器運算效能", "着色器运算性能"],
    "driver": ["driver overhead", "den Treiber-Overhead", "la sobrecarga del controlador", "ドライバーのオーバーヘッド",
               "a sobrecarga do driver", "накладные расходы драйвера", "驅動程式額外負荷", "驱动程序开销"],
    "fill": ["texture fill rate", "die Texturfüllrate", "la tasa de relleno de texturas", "テクスチャフィルレート",
             "a taxa de preenchimento de texturas", "скорость заполнения текстур", "紋理填充率", "纹理填充率"],
    "blending": ["alpha blending performance", "die Alpha-Blending-Leistung", "el rendimiento de mezcla alfa",
                 "アルファブレンディング性能", "o desempenho de mistura alfa", "производительность альфа-смешивания",
                 "Alpha 混合效能", "Alpha 混合性能"],
}

SCENE_S = SCENE_PLAY_TIME_MS // 1000
LOW_S = LOW_LEVEL_PLAY_TIME_MS // 1000

# test name: (template, API, scene or measure).
TESTS = {
    "gl_5_high": ("scene", "OpenGL", "Scene 5 High"),
    "gl_5_normal": ("scene", "OpenGL", "Scene 5 Normal"),
    "vulkan_5_high": ("scene", "Vulkan", "Scene 5 High"),
    "vulkan_5_normal": ("scene", "Vulkan", "Scene 5 Normal"),
    "dx_5_high": ("scene", "Direct3D 11", "Scene 5 High"),
    "dx_5_normal": ("scene", "Direct3D 11", "Scene 5 Normal"),
    "dx12_5_high": ("scene", "Direct3D 12", "Scene 5 High"),
    "dx12_5_normal": ("scene", "Direct3D 12", "Scene 5 Normal"),
    "gl_4": ("scene", "OpenGL", "Skarrow"),
    "gl_velmora311_wqhd": ("scene", "OpenGL", "Velmora 3.1 (2560 x 1440)"),
    "gl_velmora31": ("scene", "OpenGL", "Velmora 3.1"),
    "gl_velmora": ("scene", "OpenGL", "Velmora"),
    "gl_fangor": ("scene", "OpenGL", "Fangor"),
    "gl_tess": ("low", "OpenGL", "tessellation"),
    "gl_alu2": ("low", "OpenGL", "alu"),
    "gl_driver2": ("low", "OpenGL", "driver"),
    "gl_fill2": ("low", "OpenGL", "fill"),
    "gl_fangor_qmatch": ("qmatch", "OpenGL", "Fangor"),
    "gl_fangor_qmatch_highp": ("qmatch", "OpenGL", "Fangor"),
    "gl_velmora31_battery": ("battery", "OpenGL", "Velmora 3.1"),
    "gl_fangor_battery": ("battery", "OpenGL", "Fangor"),
    "dx_velmora": ("scene", "Direct3D 11", "Velmora"),
    "dx_fangor": ("scene", "Direct3D 11", "Fangor"),
    "dx_alu": ("low", "Direct3D 11", "alu"),
    "dx_blending": ("low", "Direct3D 11", "blending"),
    "dx_driver": ("low", "Direct3D 11", "driver"),
    "dx_fill": ("low", "Direct3D 11", "fill"),
    "dx_fangor_qmatch": ("qmatch", "Direct3D 11", "Fangor"),
    "dx_fangor_qmatch_highp": ("qmatch", "Direct3D 11", "Fangor"),
    "dx_fangor_battery": ("battery", "Direct3D 11", "Fangor"),
}


def test_descriptions():
    texts = {}
    for name, (kind, api_name, subject) in TESTS.items():
        row = []
        for index in range(len(LANGUAGES)):
            values = {"api": api_name, "s": LOW_S if kind == "low" else SCENE_S,
                      "highp": HIGH_PRECISION[index] if name.endswith("_highp") else ""}
            if kind == "low":
                values["what"] = MEASURES[subject][index]
            else:
                # "Scene 5 High" is scene 5 in its high quality: the templates name the scene once.
                values["scene"] = subject.removeprefix("Scene ")
            row.append(TEMPLATES[kind][index].format(**values))
        texts[f"{name}_desc"] = row
    return texts


# Short names for the test and result titles, in the order of LANGUAGES. The scene names are the
# tests' own names and read the same in every language.
MEASURE_NAMES = {
    "tessellation": ["Tessellation", "Tessellierung", "Teselado", "テッセレーション", "Tesselação", "Тесселяция",
                     "曲面細分", "曲面细分"],
    "alu": ["ALU", "ALU", "ALU de shaders", "ALU", "ALU", "АЛУ", "ALU", "ALU"],
    "driver": ["Driver overhead", "Treiber-Overhead", "Sobrecarga del controlador", "ドライバーオーバーヘッド",
               "Sobrecarga do driver", "Накладные расходы драйвера", "驅動程式額外負荷", "驱动程序开销"],
    "fill": ["Texture fill", "Texturfüllrate", "Relleno de texturas", "テクスチャフィル", "Preenchimento de texturas",
             "Заполнение текстур", "紋理填充", "纹理填充"],
    "blending": ["Alpha blending", "Alpha-Blending", "Mezcla alfa", "アルファブレンディング", "Mistura alfa",
                 "Альфа-смешивание", "Alpha 混合", "Alpha 混合"],
}
KIND_SUFFIXES = {
    "scene": [""] * 8,
    "low": [""] * 8,
    "qmatch": [" quality", " Bildqualität", ": calidad de imagen", " 画質", ": qualidade de imagem",
               ": качество изображения", " 畫質", " 画质"],
    "battery": [" battery", " Akku", ": batería", " バッテリー", ": bateria", ": батарея", " 電池", " 电池"],
}
VARIANT_SUFFIXES = {"": [""] * 8,
                    "_off": [" Offscreen", " Offscreen", " fuera de pantalla", " オフスクリーン", " fora da tela",
                             " вне экрана", " 螢幕外", " 屏幕外"]}
RESULT_SUFFIXES = {"": [""] * 8,
                   "_performance": [" performance", ": Leistung", ": rendimiento", " 性能", ": desempenho",
                                    ": производительность", " 效能", " 性能"],
                   "_lifetime": [" lifetime", ": Laufzeit", ": duración", " 持続時間", ": autonomia",
                                 ": время работы", " 續航時間", " 续航时间"],
                   "_diagram": [" diagram", ": Diagramm", ": diagrama", " グラフ", ": diagrama", ": диаграмма",
                                " 圖表", " 图表"]}


def test_names():
    """Names of the test ids ("<test><variant>") and result titles ("<test id><result>") of the 5.0 list."""
    names = {}
    for name, _group, _order, variants, _api, _requirements, results in TESTLIST_5_0:
        kind, api_name, subject = TESTS[name]
        base = []
        for index in range(len(LANGUAGES)):
            title = MEASURE_NAMES[subject][index] if kind == "low" else subject
            text = f"{api_name} {title}{KIND_SUFFIXES[kind][index]}"
            if name.endswith("_highp"):
                text += HIGH_PRECISION[index]
            base.append(text)
        for variant in variants:
            for result, _unit in results:
                names[name + variant + result] = [base[index] + VARIANT_SUFFIXES[variant][index] +
                                                  RESULT_SUFFIXES[result][index] for index in range(len(LANGUAGES))]
            names.setdefault(name + variant, [base[index] + VARIANT_SUFFIXES[variant][index]
                                              for index in range(len(LANGUAGES))])
    return names


def by_language(entries, *more_languages):
    """Rows in the order of LANGUAGES from {language: text}, the languages of a key joined from the
    tables given; every language needs a text (KEPT_IN_ENGLISH keys take English everywhere)."""
    rows = {}
    for key, texts in entries.items():
        texts = dict(texts)
        for more in more_languages:
            given_twice = texts.keys() & more.get(key, {}).keys()
            if given_twice:
                raise SystemExit(f"{key}: texts given twice for {sorted(given_twice)}")
            texts.update(more.get(key, {}))
        if "en" not in texts or set(texts) - set(LANGUAGES):
            raise SystemExit(f"{key}: needs English and known languages only")
        if key in KEPT_IN_ENGLISH:
            if set(texts.values()) != {texts["en"]}:
                raise SystemExit(f"{key}: kept in English, so every language's text is the English one")
            texts = {language: texts["en"] for language in LANGUAGES}
        missing = [language for language in LANGUAGES if language not in texts]
        if missing:
            raise SystemExit(f"{key}: no text in {', '.join(missing)}")
        rows[key] = [texts[language] for language in LANGUAGES]
    return rows


def kept_entries():
    """The texts of KEPT_IN_ENGLISH that no other table holds: they are shown under their key."""
    return {key: {"en": key} for key in ("Select API", "Select Device", "Select", "Select API and device", "Ok")}


def check_same_as_english(table, also_same):
    """Refuses a text that a language writes as English does unless SAME_AS_ENGLISH allows it."""
    for key, texts in table.items():
        if key in KEPT_IN_ENGLISH or key in also_same:
            continue
        for index, language in enumerate(LANGUAGES[1:], start=1):
            if texts[index] == texts[0] and texts[0] not in SAME_AS_ENGLISH[language]:
                raise SystemExit(f"{key}: the {language} text is the English one; translate it or list "
                                 f"{texts[0]!r} in SAME_AS_ENGLISH")


def main():
    bare_titles = {message: MESSAGES[title] for message, title in MESSAGE_TITLES.items()}
    names = test_names()
    parts = [MESSAGES, bare_titles, STATES, test_descriptions(),
             by_language(SHELL, SHELL_LANGUAGES), by_language(DOCUMENTS), by_language(SYSTEM_INFO, SYSTEM_INFO_LANGUAGES),
             names, by_language(RESULT_TEXTS), by_language(LOADING_TEXTS), by_language(DEVICE_TEXTS),
             by_language(kept_entries())]
    table = {}
    for part in parts:
        repeated = table.keys() & part.keys()
        if repeated:
            raise SystemExit(f"keys given twice: {sorted(repeated)}")
        table.update(part)
    for key, texts in table.items():
        if len(texts) != len(LANGUAGES):
            raise SystemExit(f"{key}: {len(texts)} texts")
    unused = (SHELL_LANGUAGES.keys() - SHELL.keys()) | (SYSTEM_INFO_LANGUAGES.keys() - SYSTEM_INFO.keys())
    if unused:
        raise SystemExit(f"texts for unknown keys: {sorted(unused)}")
    # A test's title is its own name with at most a few words that a language may keep as English.
    check_same_as_english(table, names.keys())
    DATA.mkdir(parents=True, exist_ok=True)
    for index, language in enumerate(LANGUAGES):
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<resources>"]
        for key, texts in table.items():
            name = escape(key, {'"': "&quot;"})
            same = key in KEPT_IN_ENGLISH or (index > 0 and texts[index] == texts[0])
            marker = ' translatable="false"' if same else ""
            lines.append(f'    <string name="{name}"{marker}>{escape(texts[index])}</string>')
        lines.append("</resources>")
        (DATA / f"strings_{language}.xml").write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
