"""Texts of the application shell: window, pages, dialogs and the names the pages show.

Each key maps a language code to its text. English is required; the languages that a key's entry
leaves out are in localization_languages.py.
"""

# The fifteen message ids; a box without a "<id>Title" entry is titled with the id itself.
MESSAGE_TITLES = {
    "AlreadyRunning": "AlreadyRunningTitle", "BatteryConnected": "BatteryConnectedTitle",
    "BenchmarkError": "BenchmarkErrorTitle", "STATUS_CANNOT_CREATE_TEST": "STATUS_CANNOT_CREATE_TESTTitle",
    "DamagedResults": "DamagedResultsTitle", "DatabaseError": "DatabaseErrorTitle",
    "EmailTakenDialog": "EmailTakenDialogTitle",
    "FocusLost": "FocusLostTitle", "InternalError": "InternalErrorTitle",
    "InvalidCredentials": "InvalidCredentialsTitle", "InvalidEmailDialog": "InvalidEmailDialogTitle",
    "NetworkError": "NetworkErrorTitle", "OutdatedDialog": "OutdatedDialogTitle",
    "PrimaryScreen": "PrimaryScreenTitle", "SyncErrorDialog": "SyncErrorDialogTitle",
    "UsernameTakenDialog": "UsernameTakenDialogTitle",
}

SHELL = {
    # Window and common buttons.
    "TabHome": {"en": "Home", "de": "Start", "es-AR": "Inicio", "ja": "ホーム", "pt-BR": "Início",
                "ru": "Главная", "zh-TW": "首頁", "zh": "首页"},
    "TabResults": {"en": "Results", "de": "Ergebnisse", "es-AR": "Resultados", "ja": "結果", "pt-BR": "Resultados",
                   "ru": "Результаты", "zh-TW": "結果", "zh": "结果"},
    "TabCompare": {"en": "Compare", "de": "Vergleich", "es-AR": "Comparar", "ja": "比較", "pt-BR": "Comparar",
                   "ru": "Сравнение", "zh-TW": "比較", "zh": "比较"},
    "TabInfo": {"en": "Info", "de": "Info", "es-AR": "Info", "ja": "情報", "pt-BR": "Info",
                "ru": "Сведения", "zh-TW": "資訊", "zh": "信息"},
    "TabSettings": {"en": "Settings", "de": "Einstellungen", "es-AR": "Ajustes", "ja": "設定",
                    "pt-BR": "Configurações", "ru": "Настройки", "zh-TW": "設定", "zh": "设置"},
    "TabGlInfo": {"en": "OpenGL Information", "de": "OpenGL-Informationen", "ja": "OpenGL 情報",
                  "zh-TW": "OpenGL 資訊", "zh": "OpenGL 信息"},
    "TabClInfo": {"en": "OpenCL Information", "de": "OpenCL-Informationen", "ja": "OpenCL 情報",
                  "zh-TW": "OpenCL 資訊", "zh": "OpenCL 信息"},
    "OK": {"en": "OK", "de": "OK"},
    "Cancel": {"en": "Cancel", "de": "Abbrechen", "es-AR": "Cancelar", "ja": "キャンセル", "pt-BR": "Cancelar",
               "ru": "Отмена", "zh-TW": "取消", "zh": "取消"},
    "Yes": {"en": "Yes", "de": "Ja", "es-AR": "Sí", "ja": "はい", "pt-BR": "Sim", "ru": "Да", "zh-TW": "是",
            "zh": "是"},
    "No": {"en": "No", "de": "Nein", "es-AR": "No", "ja": "いいえ", "pt-BR": "Não", "ru": "Нет", "zh-TW": "否",
           "zh": "否"},
    "Close": {"en": "Close", "de": "Schließen", "es-AR": "Cerrar", "ja": "閉じる", "pt-BR": "Fechar",
              "ru": "Закрыть", "zh-TW": "關閉", "zh": "关闭"},
    "ConfirmDialogBody": {"en": "Are you sure?", "de": "Sind Sie sicher?", "es-AR": "¿Estás seguro?",
                          "ja": "よろしいですか？", "pt-BR": "Tem certeza?", "ru": "Вы уверены?",
                          "zh-TW": "確定嗎？", "zh": "确定吗？"},
    "Accept": {"en": "Accept", "de": "Annehmen", "es-AR": "Aceptar", "ja": "同意する", "pt-BR": "Aceitar",
               "ru": "Принять", "zh-TW": "接受", "zh": "接受"},
    "Decline": {"en": "Decline", "de": "Ablehnen", "es-AR": "Rechazar", "ja": "同意しない", "pt-BR": "Recusar",
                "ru": "Отклонить", "zh-TW": "拒絕", "zh": "拒绝"},
    # Splash screen and data synchronisation.
    "SyncLotDialogTitle": {"en": "Data synchronization", "de": "Datenabgleich", "ja": "データ同期",
                           "zh-TW": "資料同步", "zh": "数据同步"},
    "SyncLotDialogBody": {"en": "The benchmark needs to download %s of test data. Do you want to continue?",
                          "de": "Der Benchmark muss %s Testdaten herunterladen. Möchten Sie fortfahren?",
                          "ja": "ベンチマークは %s のテストデータをダウンロードする必要があります。続行しますか？"},
    "SyncronizingLoadingString": {"en": "Synchronizing files %1$s%% (%2$s / %3$s MB)",
                                  "de": "Dateien werden abgeglichen %1$s%% (%2$s / %3$s MB)",
                                  "ja": "ファイルを同期しています %1$s%% (%2$s / %3$s MB)"},
    "SyncronizingLoadingStringKB": {"en": "Synchronizing files %1$s%% (%2$s / %3$s kB)",
                                    "de": "Dateien werden abgeglichen %1$s%% (%2$s / %3$s kB)",
                                    "ja": "ファイルを同期しています %1$s%% (%2$s / %3$s kB)"},
    "SyncQuestionStatus": {"en": "%s of test data to download", "de": "%s Testdaten herunterzuladen",
                           "es-AR": "%s de datos de pruebas por descargar", "ja": "ダウンロードするテストデータ: %s",
                           "pt-BR": "%s de dados de teste para baixar", "ru": "Нужно загрузить %s данных тестов",
                           "zh-TW": "需下載 %s 的測試資料", "zh": "需下载 %s 的测试数据"},
    # Loading screen and benchmark page.
    "IsLoading": {"en": "%s is loading", "de": "%s wird geladen", "ja": "%s を読み込んでいます"},
    "TestLoading": {"en": "This test will display a mosaic render of the %s scene while computing high "
                          "resolution frames offscreen.",
                    "de": "Dieser Test zeigt ein Mosaik der Szene %s, während er hochauflösende Bilder "
                          "außerhalb des Bildschirms berechnet.",
                    "ja": "このテストでは、高解像度のフレームを画面外で計算しながら、%s シーンのモザイク描画を表示します。"},
    # Home page and test rows.
    "StartAll": {"en": "Start all", "de": "Alle starten", "es-AR": "Iniciar todo", "ja": "すべて開始",
                 "pt-BR": "Iniciar tudo", "ru": "Запустить все", "zh-TW": "全部開始", "zh": "全部开始"},
    "SelectTests": {"en": "Select tests", "de": "Tests auswählen", "es-AR": "Elegir pruebas", "ja": "テストを選択",
                    "pt-BR": "Selecionar testes", "ru": "Выбрать тесты", "zh-TW": "選擇測試", "zh": "选择测试"},
    "Start": {"en": "Start", "de": "Starten", "es-AR": "Iniciar", "ja": "開始", "pt-BR": "Iniciar",
              "ru": "Запуск", "zh-TW": "開始", "zh": "开始"},
    "Onscreen": {"en": "Onscreen", "de": "Bildschirm", "ja": "オンスクリーン", "zh-TW": "螢幕上", "zh": "屏幕上"},
    "Offscreen": {"en": "Offscreen", "de": "Offscreen", "ja": "オフスクリーン", "zh-TW": "螢幕外", "zh": "屏幕外"},
    "StabilityTestTitle": {"en": "Battery Test", "de": "Akkutest", "es-AR": "Prueba de batería",
                           "ja": "バッテリーテスト", "pt-BR": "Teste de bateria", "ru": "Тест батареи",
                           "zh-TW": "電池測試", "zh": "电池测试"},
    "StabilityTestBody": {"en": "This test runs alone and drains the battery: unplug the charger and keep the "
                                "window in front until it ends. Start it now?",
                          "de": "Dieser Test läuft allein und entlädt den Akku: Trennen Sie das Ladegerät und "
                                "lassen Sie das Fenster bis zum Ende im Vordergrund. Jetzt starten?",
                          "ja": "このテストは単独で実行され、バッテリーを消費します。充電器を外し、終了するまでウィンドウを"
                                "前面に表示したままにしてください。今すぐ開始しますか？"},
    "NoTestSelectedTitle": {"en": "No test selected", "de": "Kein Test ausgewählt", "es-AR": "Ninguna prueba elegida",
                            "ja": "テストが選択されていません", "pt-BR": "Nenhum teste selecionado",
                            "ru": "Тесты не выбраны", "zh-TW": "未選擇測試", "zh": "未选择测试"},
    "NoTestSelectedBody": {"en": "Tick at least one test in the list, then press Start.",
                           "de": "Wählen Sie mindestens einen Test in der Liste aus und drücken Sie dann Starten.",
                           "es-AR": "Marcá al menos una prueba de la lista y después tocá Iniciar.",
                           "ja": "リストでテストを 1 つ以上選択してから「開始」を押してください。",
                           "pt-BR": "Marque pelo menos um teste na lista e depois clique em Iniciar.",
                           "ru": "Отметьте в списке хотя бы один тест и нажмите «Запуск».",
                           "zh-TW": "請在清單中勾選至少一個測試，然後按「開始」。",
                           "zh": "请在列表中勾选至少一个测试，然后点击“开始”。"},
    # Results and result detail.
    "SessionEmpty": {"en": "No results", "de": "Keine Ergebnisse", "es-AR": "Sin resultados", "ja": "結果なし",
                     "pt-BR": "Sem resultados", "ru": "Нет результатов", "zh-TW": "沒有結果", "zh": "没有结果"},
    # Compare page and duel panel.
    "YourDevice": {"en": "Your Device", "de": "Ihr Gerät", "es-AR": "Tu dispositivo", "ja": "お使いのデバイス",
                   "pt-BR": "Seu dispositivo", "ru": "Ваше устройство", "zh-TW": "您的裝置", "zh": "您的设备"},
    "Search": {"en": "Search", "de": "Suchen", "es-AR": "Buscar", "ja": "検索", "pt-BR": "Pesquisar",
               "ru": "Поиск", "zh-TW": "搜尋", "zh": "搜索"},
    # Options page.
    "CorporateFeatures": {"en": "Corporate Features (not available in the Community Edition)",
                          "de": "Firmenfunktionen (in der Community Edition nicht verfügbar)"},
    "NotRegisteredSectionTitle": {"en": "Info", "de": "Info"},
    "NotRegisteredSectionBody": {"en": "The benchmark always stores the results of each testrun. If you would like "
                                       "to access and browse your test results history, please create a user "
                                       "account!",
                                 "de": "Der Benchmark speichert die Ergebnisse jedes Testlaufs. Um den Verlauf "
                                       "Ihrer Ergebnisse anzusehen, legen Sie bitte ein Benutzerkonto an!"},
    "RegisteredSectionBody": {"en": "The benchmark always stores the results of each testrun. You are logged in "
                                    "with your user account.",
                              "de": "Der Benchmark speichert die Ergebnisse jedes Testlaufs. Sie sind mit Ihrem "
                                    "Benutzerkonto angemeldet.",
                              "es-AR": "El benchmark siempre guarda los resultados de cada prueba. Iniciaste sesión "
                                       "con tu cuenta de usuario.",
                              "ja": "ベンチマークはテスト実行ごとに結果を保存します。ユーザーアカウントでログインしています。",
                              "pt-BR": "O benchmark sempre guarda os resultados de cada execução. Você está "
                                       "conectado com sua conta de usuário.",
                              "ru": "Бенчмарк всегда сохраняет результаты каждого запуска. Вы вошли в свою "
                                    "учётную запись.",
                              "zh-TW": "基準測試會保存每次測試的結果。您已使用您的使用者帳戶登入。",
                              "zh": "基准测试会保存每次测试的结果。您已使用您的用户账户登录。"},
    "FollowUs": {"en": "Follow us", "de": "Folgen Sie uns", "es-AR": "Seguinos", "ja": "フォローする",
                 "pt-BR": "Siga-nos", "ru": "Мы в сети", "zh-TW": "關注我們", "zh": "关注我们"},
    "ReadLicense": {"en": "Read EULA", "de": "Lizenz lesen"},
    "ReadPrivacy": {"en": "Read Terms of Use", "de": "Nutzungsbedingungen lesen"},
    "ClearHistoryDialogTitle": {"en": "Clear History", "de": "Verlauf löschen", "es-AR": "Borrar historial",
                                "ja": "履歴を消去", "pt-BR": "Limpar histórico", "ru": "Очистить историю",
                                "zh-TW": "清除記錄", "zh": "清除记录"},
    "ClearHistoryDialogBody": {"en": "This will clear all result data. Are you sure about this?",
                               "de": "Dadurch werden alle Ergebnisdaten gelöscht. Sind Sie sicher?"},
    "CorporateCommercialTitle": {"en": "About licensing", "de": "Zur Lizenzierung"},
    "CorporateCommercial": {"en": "This edition is free for personal, non-commercial use. Companies, press and "
                                  "hardware makers who use the benchmark in their work need a commercial licence; "
                                  "write to us for one.",
                            "de": "Diese Ausgabe ist für die private, nicht gewerbliche Nutzung kostenlos. "
                                  "Firmen, Presse und Hardwarehersteller, die den Benchmark beruflich nutzen, "
                                  "benötigen eine kommerzielle Lizenz; schreiben Sie uns."},
    "SetOnscrResolution": {"en": "Custom resolution", "de": "Eigene Auflösung"},
    "Width": {"en": "Width", "de": "Breite"},
    "Height": {"en": "Height", "de": "Höhe"},
    "SwitchStateOn": {"en": "On", "de": "An", "es-AR": "Sí", "ja": "オン", "pt-BR": "Lig.", "ru": "Вкл.",
                      "zh-TW": "開", "zh": "开"},
    "SwitchStateOff": {"en": "Off", "de": "Aus", "es-AR": "No", "ja": "オフ", "pt-BR": "Desl.", "ru": "Выкл.",
                       "zh-TW": "關", "zh": "关"},
    "CustomResolutionLimitDialogTitle": {"en": "Resolution too large", "de": "Auflösung zu groß"},
    "CustomResolutionLimitDialogBody": {"en": "Width and height can be at most 16384 pixels. Enter 0 to use the "
                                              "test's own size.",
                                        "de": "Breite und Höhe dürfen höchstens 16384 Pixel betragen. Geben Sie 0 "
                                              "ein, um die Größe des Tests zu verwenden."},
    # Licence and privacy dialog.
    "LicenseDialogTitle": {"en": "End-user licence agreement", "de": "Endbenutzer-Lizenzvertrag"},
    "PrivacyDialogTitle": {"en": "Terms of use and privacy", "de": "Nutzungsbedingungen und Datenschutz"},
    # Account section.
    "Login": {"en": "Login", "de": "Anmelden", "es-AR": "Ingresar", "ja": "ログイン", "pt-BR": "Entrar",
              "ru": "Войти", "zh-TW": "登入", "zh": "登录"},
    "Logout": {"en": "Logout", "de": "Abmelden", "es-AR": "Salir", "ja": "ログアウト", "pt-BR": "Sair",
               "ru": "Выйти", "zh-TW": "登出", "zh": "退出登录"},
    "User": {"en": "User", "de": "Benutzer"},
    "Username": {"en": "Username", "de": "Benutzername"},
    "Password": {"en": "Password", "de": "Passwort"},
    "Register": {"en": "Register", "de": "Registrieren"},
    "RegistrationForm": {"en": "Registration form", "de": "Registrierung"},
    "FillTheForm": {"en": "Please fill the form below.", "de": "Bitte füllen Sie das Formular aus."},
    "Email": {"en": "Email", "de": "E-Mail"},
    "RememberMe": {"en": "Remember me", "de": "Angemeldet bleiben"},
    "Welcome": {"en": "Welcome! You are now logged in as:", "de": "Willkommen! Sie sind angemeldet als:"},
    "MissingParametersDialogTitle": {"en": "Missing parameters", "de": "Fehlende Angaben"},
    "MissingParametersDialogBody": {"en": "One or more of the required information is missing. Please fill them "
                                          "and try again.",
                                    "de": "Eine oder mehrere Pflichtangaben fehlen. Bitte ergänzen Sie sie und "
                                          "versuchen Sie es erneut."},
    "PasswordMismatchDialogTitle": {"en": "Password error", "de": "Passwortfehler"},
    "PasswordMismatchDialogBody": {"en": "Password mismatch. Please retype your password.",
                                   "de": "Die Passwörter stimmen nicht überein. Bitte geben Sie es erneut ein."},
    "RegistrationFeedbackDialogTitle": {"en": "Successful registration", "de": "Registrierung erfolgreich"},
    "RegistrationFeedbackDialogBody": {"en": "You have registered successfully. We sent you a notification email "
                                             "at the given address.",
                                       "de": "Sie haben sich erfolgreich registriert. Wir haben Ihnen eine "
                                             "Benachrichtigung an die angegebene Adresse gesendet."},
    # Follow-us panel.
    "ContactUs": {"en": "Contact us", "de": "Kontakt", "es-AR": "Contacto", "ja": "お問い合わせ",
                  "pt-BR": "Fale conosco", "ru": "Связаться", "zh-TW": "聯絡我們", "zh": "联系我们"},
    "LinkNotOpenedTitle": {"en": "Link not opened", "de": "Link nicht geöffnet", "es-AR": "No se abrió el enlace",
                           "ja": "リンクを開けませんでした", "pt-BR": "Link não aberto", "ru": "Ссылка не открыта",
                           "zh-TW": "無法開啟連結", "zh": "无法打开链接"},
    "LinkNotOpenedBody": {"en": "No program on this computer could open %1. Copy the address into your web "
                                "browser or mail program.",
                          "de": "Kein Programm auf diesem Computer konnte %1 öffnen. Kopieren Sie die Adresse in "
                                "Ihren Webbrowser oder Ihr E-Mail-Programm.",
                          "es-AR": "Ningún programa de esta computadora pudo abrir %1. Copiá la dirección en tu "
                                   "navegador o programa de correo.",
                          "ja": "このコンピューターには %1 を開けるプログラムがありません。アドレスを Web ブラウザーまたは"
                                "メールソフトにコピーしてください。",
                          "pt-BR": "Nenhum programa deste computador conseguiu abrir %1. Copie o endereço no seu "
                                   "navegador ou programa de e-mail.",
                          "ru": "Ни одна программа на этом компьютере не смогла открыть %1. Скопируйте адрес в "
                                "браузер или почтовую программу.",
                          "zh-TW": "此電腦上沒有程式能開啟 %1。請將網址複製到網頁瀏覽器或郵件程式中。",
                          "zh": "此电脑上没有程序能打开 %1。请将地址复制到网页浏览器或邮件程序中。"},
    "FollowUsSectionBody": {"en": "Vantrel measures how fast your graphics hardware renders real scenes and "
                                  "compares the result with thousands of other devices. Follow us for new tests, "
                                  "results and releases.",
                            "de": "Vantrel misst, wie schnell Ihre Grafikhardware echte Szenen rendert, und "
                                  "vergleicht das Ergebnis mit Tausenden anderer Geräte. Folgen Sie uns für neue "
                                  "Tests, Ergebnisse und Versionen."},
}

# System-information item titles and common attribute names the info page shows.
SYSTEM_INFO = {
    "device": {"en": "Device", "de": "Gerät"},
    "os": {"en": "Operating system", "de": "Betriebssystem"},
    "display": {"en": "Display", "de": "Bildschirm"},
    "chipset": {"en": "Chipset", "de": "Chipsatz"},
    "cpu": {"en": "CPU", "de": "Prozessor"},
    "gpu": {"en": "GPU", "de": "Grafikprozessor"},
    "memory": {"en": "Memory", "de": "Arbeitsspeicher"},
    "storage": {"en": "Storage", "de": "Speicher"},
    "features": {"en": "Features", "de": "Funktionen"},
    "battery": {"en": "Battery", "de": "Akku"},
    "frontCamera": {"en": "Front camera", "de": "Frontkamera"},
    "backCamera": {"en": "Back camera", "de": "Rückkamera"},
    "OpenCL device": {"en": "OpenCL device", "de": "OpenCL-Gerät"},
    "Cuda device": {"en": "Cuda device", "de": "Cuda-Gerät"},
    "Vulkan device": {"en": "Vulkan device", "de": "Vulkan-Gerät"},
    "DirectX 11 device": {"en": "DirectX 11 device", "de": "DirectX-11-Gerät"},
    "DirectX 12 device": {"en": "DirectX 12 device", "de": "DirectX-12-Gerät"},
    "Metal device": {"en": "Metal device", "de": "Metal-Gerät"},
    "multiGpu": {"en": "Multi-GPU", "de": "Multi-GPU"},
    "egl": {"en": "EGL", "de": "EGL"},
    "gles": {"en": "OpenGL ES", "de": "OpenGL ES"},
    "gl": {"en": "OpenGL", "de": "OpenGL"},
    "sensor": {"en": "Sensors", "de": "Sensoren"},
    "name": {"en": "Name", "de": "Name"},
    "vendor": {"en": "Vendor", "de": "Hersteller"},
    "driver_version": {"en": "Driver version", "de": "Treiberversion"},
    "res/x": {"en": "Width (pixels)", "de": "Breite (Pixel)"},
    "res/y": {"en": "Height (pixels)", "de": "Höhe (Pixel)"},
    "dpi/x": {"en": "Horizontal DPI", "de": "Horizontale DPI"},
    "dpi/y": {"en": "Vertical DPI", "de": "Vertikale DPI"},
    "is/charging": {"en": "Charging", "de": "Wird geladen"},
    "is/connected": {"en": "Connected", "de": "Angeschlossen"},
    # The device records' fields on the information page's detail panel.
    "manufacturer": {"en": "Manufacturer", "de": "Hersteller"},
    "image": {"en": "Image", "de": "Bild"},
    "long": {"en": "Full name", "de": "Vollständiger Name"},
    "short": {"en": "Short name", "de": "Kurzname"},
    "fingerprint": {"en": "Fingerprint", "de": "Fingerabdruck"},
    "arch": {"en": "Architecture", "de": "Architektur"},
    "build": {"en": "Build", "de": "Build"},
    "diagonal": {"en": "Diagonal", "de": "Diagonale"},
    "cores": {"en": "Cores", "de": "Kerne"},
    "threads": {"en": "Logical processors", "de": "Logische Prozessoren"},
    "frequency": {"en": "Maximum clock", "de": "Maximaler Takt"},
    "driver": {"en": "Driver", "de": "Treiber"},
    "ids": {"en": "Device id", "de": "Geräte-ID"},
    "pcie": {"en": "PCI Express", "de": "PCI Express"},
    "details": {"en": "Modules", "de": "Module"},
    "size": {"en": "Size", "de": "Größe"},
    "is/removable": {"en": "Removable", "de": "Wechselbar"},
    "level": {"en": "Charge", "de": "Ladung"},
    "mah": {"en": "Design capacity", "de": "Nennkapazität"},
    "technology": {"en": "Technology", "de": "Technologie"},
    "error": {"en": "Error", "de": "Fehler"},
    "gpuCount": {"en": "Graphics processors", "de": "Grafikprozessoren"},
    "enabled": {"en": "Enabled", "de": "Aktiv"},
    # The labels of the processor's and the Direct3D device's subtitles.
    "Number of cores": {"en": "Number of cores", "de": "Anzahl der Kerne", "es-AR": "Cantidad de núcleos",
                        "ja": "コア数", "pt-BR": "Número de núcleos", "ru": "Число ядер", "zh-TW": "核心數",
                        "zh": "核心数"},
    "Number of logical processors": {"en": "Number of logical processors", "de": "Anzahl logischer Prozessoren",
                                     "es-AR": "Cantidad de procesadores lógicos", "ja": "論理プロセッサ数",
                                     "pt-BR": "Número de processadores lógicos", "ru": "Число логических процессоров",
                                     "zh-TW": "邏輯處理器數", "zh": "逻辑处理器数"},
    "Feature level": {"en": "Feature level", "de": "Funktionsebene"},
    # The feature marks of the features item.
    "accelerometer": {"en": "Accelerometer", "de": "Beschleunigungssensor", "es-AR": "Acelerómetro",
                      "ja": "加速度センサー", "pt-BR": "Acelerômetro", "ru": "Акселерометр", "zh-TW": "加速度計",
                      "zh": "加速度计"},
    "bluetooth": {"en": "Bluetooth", "de": "Bluetooth"},
    "camera (face)": {"en": "Front camera", "de": "Frontkamera", "es-AR": "Cámara frontal", "ja": "前面カメラ",
                      "pt-BR": "Câmera frontal", "ru": "Фронтальная камера", "zh-TW": "前鏡頭", "zh": "前置摄像头"},
    "camera (rear)": {"en": "Back camera", "de": "Rückkamera", "es-AR": "Cámara trasera", "ja": "背面カメラ",
                      "pt-BR": "Câmera traseira", "ru": "Основная камера", "zh-TW": "後鏡頭", "zh": "后置摄像头"},
    "wifi": {"en": "Wi-Fi", "de": "WLAN", "es-AR": "Wi-Fi", "ja": "Wi-Fi", "pt-BR": "Wi-Fi", "ru": "Wi-Fi",
             "zh-TW": "Wi-Fi", "zh": "Wi-Fi"},
}

# The result detail page and its chart: the result cursor's row titles, the units of the scores
# and the frame-time chart's axis and series names as the test writes them.
RESULT_TEXTS = {
    "Benchmark version": {"en": "Benchmark version", "de": "Benchmark-Version", "es-AR": "Versión del benchmark",
                          "ja": "ベンチマークのバージョン", "pt-BR": "Versão do benchmark", "ru": "Версия бенчмарка",
                          "zh-TW": "基準測試版本", "zh": "基准测试版本"},
    "Renderer": {"en": "Renderer", "de": "Renderer", "es-AR": "Renderizador", "ja": "レンダラー",
                 "pt-BR": "Renderizador", "ru": "Рендерер", "zh-TW": "繪圖器", "zh": "渲染器"},
    "frames": {"en": "frames", "de": "Bilder", "es-AR": "cuadros", "ja": "フレーム", "pt-BR": "quadros",
               "ru": "кадров", "zh-TW": "畫格", "zh": "帧"},
    "Frames": {"en": "Frames", "de": "Bilder", "es-AR": "Cuadros", "ja": "フレーム", "pt-BR": "Quadros",
               "ru": "Кадры", "zh-TW": "畫格", "zh": "帧"},
    "Fps": {"en": "Fps", "de": "FPS", "es-AR": "FPS", "ja": "fps", "pt-BR": "FPS", "ru": "к/с", "zh-TW": "畫格/秒",
            "zh": "帧/秒"},
    "FPS": {"en": "FPS", "de": "FPS", "es-AR": "FPS", "ja": "fps", "pt-BR": "FPS", "ru": "к/с", "zh-TW": "畫格/秒",
            "zh": "帧/秒"},
    "Frame": {"en": "Frame", "de": "Bild", "es-AR": "cuadro", "ja": "フレーム", "pt-BR": "quadro", "ru": "кадр",
              "zh-TW": "畫格", "zh": "帧"},
    "min": {"en": "min", "de": "min", "es-AR": "min", "ja": "分", "pt-BR": "min", "ru": "мин", "zh-TW": "分鐘",
            "zh": "分钟"},
    "Frametimes (ms)": {"en": "Frametimes (ms)", "de": "Bildzeiten (ms)", "es-AR": "Tiempos de cuadro (ms)",
                        "ja": "フレーム時間 (ms)", "pt-BR": "Tempos de quadro (ms)", "ru": "Время кадра (мс)",
                        "zh-TW": "畫格時間 (ms)", "zh": "帧时间 (ms)"},
    "Time (s)": {"en": "Time (s)", "de": "Zeit (s)", "es-AR": "Tiempo (s)", "ja": "時間 (秒)", "pt-BR": "Tempo (s)",
                 "ru": "Время (с)", "zh-TW": "時間 (秒)", "zh": "时间 (秒)"},
    "Minimum": {"en": "Minimum", "de": "Kleinste", "es-AR": "Mínimo", "ja": "最小", "pt-BR": "Mínimo",
                "ru": "Минимум", "zh-TW": "最小值", "zh": "最小值"},
    "Maximum": {"en": "Maximum", "de": "Größte", "es-AR": "Máximo", "ja": "最大", "pt-BR": "Máximo",
                "ru": "Максимум", "zh-TW": "最大值", "zh": "最大值"},
    "Average": {"en": "Average", "de": "Mittel", "es-AR": "Promedio", "ja": "平均", "pt-BR": "Média",
                "ru": "Среднее", "zh-TW": "平均值", "zh": "平均值"},
    "ChartNoSamples": {"en": "No samples: the run was too short to measure frame times.",
                       "de": "Keine Messwerte: Der Lauf war zu kurz, um Bildzeiten zu messen.",
                       "es-AR": "Sin muestras: la ejecución fue demasiado corta para medir tiempos de cuadro.",
                       "ja": "サンプルがありません。実行時間が短すぎてフレーム時間を測定できませんでした。",
                       "pt-BR": "Sem amostras: a execução foi curta demais para medir os tempos de quadro.",
                       "ru": "Нет данных: прогон был слишком коротким, чтобы измерить время кадров.",
                       "zh-TW": "沒有樣本：執行時間太短，無法測量畫格時間。",
                       "zh": "没有样本：运行时间太短，无法测量帧时间。"},
}

# The loading screen once a test has been loading for a few seconds, with the seconds waited.
LOADING_TEXTS = {
    "WarmingUp": {"en": "Preparing the scene: %1 s", "de": "Szene wird vorbereitet: %1 s",
                  "es-AR": "Preparando la escena: %1 s", "ja": "シーンを準備中: %1 秒",
                  "pt-BR": "Preparando a cena: %1 s", "ru": "Подготовка сцены: %1 с",
                  "zh-TW": "正在準備場景：%1 秒", "zh": "正在准备场景：%1 秒"},
}

# Texts of the device records that the information page shows through the dictionary.
DEVICE_TEXTS = {
    "OS Build": {"en": "OS Build", "de": "Betriebssystem-Build", "es-AR": "Compilación del sistema",
                 "ja": "OS ビルド", "pt-BR": "Compilação do sistema", "ru": "Сборка ОС", "zh-TW": "作業系統組建",
                 "zh": "系统版本号"},
    "Generic PnP Display": {"en": "Generic PnP Display", "de": "Generischer PnP-Bildschirm",
                            "es-AR": "Pantalla PnP genérica", "ja": "汎用 PnP モニター", "pt-BR": "Monitor PnP genérico",
                            "ru": "Универсальный монитор PnP", "zh-TW": "一般 PnP 顯示器", "zh": "通用即插即用显示器"},
    "Instance Extensions": {"en": "Instance Extensions", "de": "Instanzerweiterungen", "es-AR": "Extensiones de instancia",
                            "ja": "インスタンス拡張機能", "pt-BR": "Extensões de instância", "ru": "Расширения экземпляра",
                            "zh-TW": "執行個體擴充功能", "zh": "实例扩展"},
    "Device Extensions": {"en": "Device Extensions", "de": "Geräteerweiterungen", "es-AR": "Extensiones del dispositivo",
                          "ja": "デバイス拡張機能", "pt-BR": "Extensões do dispositivo", "ru": "Расширения устройства",
                          "zh-TW": "裝置擴充功能", "zh": "设备扩展"},
}
