"""The texts of the shell and system-information keys in the languages that their own tables
(localization_shell.py) leave out. The generator joins both; a language given in both is an error.
"""

SHELL_LANGUAGES = {
    "TabGlInfo": {"es-AR": "Información de OpenGL", "pt-BR": "Informações do OpenGL", "ru": "Сведения об OpenGL"},
    "TabClInfo": {"es-AR": "Información de OpenCL", "pt-BR": "Informações do OpenCL", "ru": "Сведения об OpenCL"},
    "OK": {"es-AR": "Aceptar", "ja": "OK", "pt-BR": "OK", "ru": "ОК", "zh-TW": "確定", "zh": "确定"},
    "SyncLotDialogTitle": {"es-AR": "Sincronización de datos", "pt-BR": "Sincronização de dados",
                           "ru": "Синхронизация данных"},
    "SyncLotDialogBody": {"es-AR": "El benchmark necesita descargar %s de datos de pruebas. ¿Querés continuar?",
                          "pt-BR": "O benchmark precisa baixar %s de dados de teste. Deseja continuar?",
                          "ru": "Бенчмарку нужно загрузить %s данных тестов. Продолжить?",
                          "zh-TW": "基準測試需要下載 %s 的測試資料。要繼續嗎？",
                          "zh": "基准测试需要下载 %s 的测试数据。要继续吗？"},
    "SyncronizingLoadingString": {"es-AR": "Sincronizando archivos %1$s%% (%2$s / %3$s MB)",
                                  "pt-BR": "Sincronizando arquivos %1$s%% (%2$s / %3$s MB)",
                                  "ru": "Синхронизация файлов %1$s%% (%2$s / %3$s МБ)",
                                  "zh-TW": "正在同步檔案 %1$s%% (%2$s / %3$s MB)",
                                  "zh": "正在同步文件 %1$s%% (%2$s / %3$s MB)"},
    "SyncronizingLoadingStringKB": {"es-AR": "Sincronizando archivos %1$s%% (%2$s / %3$s kB)",
                                    "pt-BR": "Sincronizando arquivos %1$s%% (%2$s / %3$s kB)",
                                    "ru": "Синхронизация файлов %1$s%% (%2$s / %3$s КБ)",
                                    "zh-TW": "正在同步檔案 %1$s%% (%2$s / %3$s kB)",
                                    "zh": "正在同步文件 %1$s%% (%2$s / %3$s kB)"},
    "IsLoading": {"es-AR": "Cargando %s", "pt-BR": "Carregando %s", "ru": "Загрузка: %s",
                  "zh-TW": "正在載入 %s", "zh": "正在加载 %s"},
    "TestLoading": {"es-AR": "Esta prueba muestra un mosaico de la escena %s mientras calcula fuera de pantalla "
                             "cuadros de alta resolución.",
                    "pt-BR": "Este teste mostra um mosaico da cena %s enquanto calcula fora da tela quadros de "
                             "alta resolução.",
                    "ru": "Этот тест показывает мозаику сцены %s, пока вне экрана рассчитываются кадры высокого "
                          "разрешения.",
                    "zh-TW": "此測試會顯示 %s 場景的拼貼畫面，同時在螢幕外計算高解析度畫格。",
                    "zh": "此测试会显示 %s 场景的拼贴画面，同时在屏幕外计算高分辨率帧。"},
    "Onscreen": {"es-AR": "En pantalla", "pt-BR": "Na tela", "ru": "На экране"},
    "Offscreen": {"es-AR": "Fuera de pantalla", "pt-BR": "Fora da tela", "ru": "Вне экрана"},
    "StabilityTestBody": {"es-AR": "Esta prueba corre sola y descarga la batería: desconectá el cargador y dejá la "
                                   "ventana al frente hasta que termine. ¿Iniciarla ahora?",
                          "pt-BR": "Este teste roda sozinho e descarrega a bateria: desconecte o carregador e "
                                   "mantenha a janela em primeiro plano até o fim. Iniciar agora?",
                          "ru": "Этот тест выполняется отдельно и разряжает батарею: отключите зарядное устройство "
                                "и держите окно на переднем плане до конца. Запустить сейчас?",
                          "zh-TW": "此測試會單獨執行並消耗電池電力：請拔除充電器，並讓視窗保持在最前面直到結束。"
                                   "現在開始嗎？",
                          "zh": "此测试会单独运行并消耗电池电量：请拔下充电器，并让窗口保持在最前面直到结束。"
                                "现在开始吗？"},
    "CorporateFeatures": {"es-AR": "Funciones corporativas (no disponibles en la Community Edition)",
                          "ja": "法人向け機能（Community Edition では利用できません）",
                          "pt-BR": "Recursos corporativos (indisponíveis na Community Edition)",
                          "ru": "Корпоративные функции (недоступны в Community Edition)",
                          "zh-TW": "企業功能（Community Edition 不提供）",
                          "zh": "企业功能（Community Edition 不提供）"},
    "NotRegisteredSectionTitle": {"es-AR": "Info", "ja": "お知らせ", "pt-BR": "Info", "ru": "Сведения",
                                  "zh-TW": "資訊", "zh": "信息"},
    "NotRegisteredSectionBody": {"es-AR": "El benchmark siempre guarda los resultados de cada prueba. Si querés ver "
                                          "y recorrer tu historial de resultados, ¡creá una cuenta de usuario!",
                                 "ja": "ベンチマークはテスト実行ごとに結果を保存します。結果の履歴を閲覧するには、"
                                       "ユーザーアカウントを作成してください。",
                                 "pt-BR": "O benchmark sempre guarda os resultados de cada execução. Para ver e "
                                          "navegar pelo histórico de resultados, crie uma conta de usuário!",
                                 "ru": "Бенчмарк всегда сохраняет результаты каждого запуска. Чтобы просматривать "
                                       "историю результатов, создайте учётную запись!",
                                 "zh-TW": "基準測試會保存每次測試的結果。若要瀏覽您的結果記錄，請建立使用者帳戶！",
                                 "zh": "基准测试会保存每次测试的结果。若要浏览您的结果记录，请创建用户账户！"},
    "ReadLicense": {"es-AR": "Leer el contrato de licencia", "ja": "使用許諾契約を読む",
                    "pt-BR": "Ler o contrato de licença", "ru": "Лицензионное соглашение",
                    "zh-TW": "閱讀授權合約", "zh": "阅读许可协议"},
    "ReadPrivacy": {"es-AR": "Leer las condiciones de uso", "ja": "利用規約を読む", "pt-BR": "Ler os termos de uso",
                    "ru": "Условия использования", "zh-TW": "閱讀使用條款", "zh": "阅读使用条款"},
    "ClearHistoryDialogBody": {"es-AR": "Se borrarán todos los resultados. ¿Estás seguro?",
                               "ja": "すべての結果データが消去されます。よろしいですか？",
                               "pt-BR": "Todos os dados de resultados serão apagados. Tem certeza?",
                               "ru": "Все данные результатов будут удалены. Вы уверены?",
                               "zh-TW": "這會清除所有結果資料。確定嗎？", "zh": "这将清除所有结果数据。确定吗？"},
    "CorporateCommercialTitle": {"es-AR": "Sobre las licencias", "ja": "ライセンスについて",
                                 "pt-BR": "Sobre o licenciamento", "ru": "О лицензировании",
                                 "zh-TW": "關於授權", "zh": "关于许可"},
    "CorporateCommercial": {"es-AR": "Esta edición es gratuita para uso personal y no comercial. Las empresas, la "
                                     "prensa y los fabricantes de hardware que usan el benchmark en su trabajo "
                                     "necesitan una licencia comercial; escribinos para obtenerla.",
                            "ja": "このエディションは個人的な非商用利用に限り無料です。業務でベンチマークを使用する"
                                  "企業、報道機関、ハードウェアメーカーには商用ライセンスが必要です。お問い合わせください。",
                            "pt-BR": "Esta edição é gratuita para uso pessoal e não comercial. Empresas, imprensa "
                                     "e fabricantes de hardware que usam o benchmark no trabalho precisam de uma "
                                     "licença comercial; escreva-nos para obtê-la.",
                            "ru": "Эта редакция бесплатна для личного некоммерческого использования. Компаниям, "
                                  "прессе и производителям оборудования, использующим бенчмарк в работе, нужна "
                                  "коммерческая лицензия; напишите нам.",
                            "zh-TW": "此版本供個人非商業用途免費使用。在工作中使用基準測試的公司、媒體與硬體廠商"
                                     "需要商業授權；請來信洽詢。",
                            "zh": "此版本供个人非商业用途免费使用。在工作中使用基准测试的公司、媒体和硬件厂商"
                                  "需要商业许可；请来信联系。"},
    "SetOnscrResolution": {"es-AR": "Resolución personalizada", "ja": "カスタム解像度",
                           "pt-BR": "Resolução personalizada", "ru": "Своё разрешение",
                           "zh-TW": "自訂解析度", "zh": "自定义分辨率"},
    "Width": {"es-AR": "Ancho", "ja": "幅", "pt-BR": "Largura", "ru": "Ширина", "zh-TW": "寬度", "zh": "宽度"},
    "Height": {"es-AR": "Alto", "ja": "高さ", "pt-BR": "Altura", "ru": "Высота", "zh-TW": "高度", "zh": "高度"},
    "CustomResolutionLimitDialogTitle": {"es-AR": "Resolución demasiado grande", "ja": "解像度が大きすぎます",
                                         "pt-BR": "Resolução grande demais", "ru": "Слишком большое разрешение",
                                         "zh-TW": "解析度過大", "zh": "分辨率过大"},
    "CustomResolutionLimitDialogBody": {"es-AR": "El ancho y el alto pueden ser de 16384 píxeles como máximo. "
                                                 "Ingresá 0 para usar el tamaño propio de la prueba.",
                                        "ja": "幅と高さは最大 16384 ピクセルです。テスト本来のサイズを使うには 0 を"
                                              "入力してください。",
                                        "pt-BR": "Largura e altura podem ter no máximo 16384 pixels. Digite 0 "
                                                 "para usar o tamanho do próprio teste.",
                                        "ru": "Ширина и высота не могут превышать 16384 пикселя. Введите 0, "
                                              "чтобы использовать собственный размер теста.",
                                        "zh-TW": "寬度與高度最多為 16384 像素。輸入 0 即使用測試本身的大小。",
                                        "zh": "宽度和高度最多为 16384 像素。输入 0 即使用测试本身的尺寸。"},
    "LicenseDialogTitle": {"es-AR": "Contrato de licencia de usuario final", "ja": "エンドユーザー使用許諾契約",
                           "pt-BR": "Contrato de licença do usuário final", "ru": "Лицензионное соглашение",
                           "zh-TW": "使用者授權合約", "zh": "最终用户许可协议"},
    "PrivacyDialogTitle": {"es-AR": "Condiciones de uso y privacidad", "ja": "利用規約とプライバシー",
                           "pt-BR": "Termos de uso e privacidade", "ru": "Условия использования и конфиденциальность",
                           "zh-TW": "使用條款與隱私權", "zh": "使用条款和隐私"},
    "User": {"es-AR": "Usuario", "ja": "ユーザー", "pt-BR": "Usuário", "ru": "Пользователь", "zh-TW": "使用者",
             "zh": "用户"},
    "Username": {"es-AR": "Nombre de usuario", "ja": "ユーザー名", "pt-BR": "Nome de usuário",
                 "ru": "Имя пользователя", "zh-TW": "使用者名稱", "zh": "用户名"},
    "Password": {"es-AR": "Contraseña", "ja": "パスワード", "pt-BR": "Senha", "ru": "Пароль", "zh-TW": "密碼",
                 "zh": "密码"},
    "Register": {"es-AR": "Registrarse", "ja": "登録", "pt-BR": "Cadastrar", "ru": "Регистрация", "zh-TW": "註冊",
                 "zh": "注册"},
    "RegistrationForm": {"es-AR": "Registro", "ja": "登録フォーム", "pt-BR": "Cadastro", "ru": "Регистрация",
                         "zh-TW": "註冊表單", "zh": "注册表单"},
    "FillTheForm": {"es-AR": "Completá el formulario.", "ja": "以下のフォームに入力してください。",
                    "pt-BR": "Preencha o formulário abaixo.", "ru": "Заполните форму ниже.",
                    "zh-TW": "請填寫下列表單。", "zh": "请填写下面的表单。"},
    "Email": {"es-AR": "Correo electrónico", "ja": "メールアドレス", "pt-BR": "E-mail", "ru": "Эл. почта",
              "zh-TW": "電子郵件", "zh": "电子邮件"},
    "RememberMe": {"es-AR": "Recordarme", "ja": "ログイン状態を保持", "pt-BR": "Lembrar de mim",
                   "ru": "Запомнить меня", "zh-TW": "記住我", "zh": "记住我"},
    "Welcome": {"es-AR": "¡Bienvenido! Iniciaste sesión como:", "ja": "ようこそ！ログイン中のユーザー:",
                "pt-BR": "Bem-vindo! Você está conectado como:", "ru": "Добро пожаловать! Вы вошли как:",
                "zh-TW": "歡迎！您目前登入的身分：", "zh": "欢迎！您当前登录的身份："},
    "MissingParametersDialogTitle": {"es-AR": "Faltan datos", "ja": "未入力の項目があります",
                                     "pt-BR": "Dados ausentes", "ru": "Не все данные указаны",
                                     "zh-TW": "缺少資料", "zh": "缺少信息"},
    "MissingParametersDialogBody": {"es-AR": "Falta uno o más datos obligatorios. Completalos y volvé a intentar.",
                                    "ja": "必須項目が入力されていません。入力してからもう一度お試しください。",
                                    "pt-BR": "Faltam uma ou mais informações obrigatórias. Preencha-as e tente "
                                             "novamente.",
                                    "ru": "Не заполнены обязательные поля. Заполните их и повторите попытку.",
                                    "zh-TW": "缺少一或多項必填資料。請填寫後再試一次。",
                                    "zh": "缺少一项或多项必填信息。请填写后重试。"},
    "PasswordMismatchDialogTitle": {"es-AR": "Error de contraseña", "ja": "パスワードエラー",
                                    "pt-BR": "Erro de senha", "ru": "Ошибка пароля", "zh-TW": "密碼錯誤",
                                    "zh": "密码错误"},
    "PasswordMismatchDialogBody": {"es-AR": "Las contraseñas no coinciden. Volvé a escribirla.",
                                   "ja": "パスワードが一致しません。もう一度入力してください。",
                                   "pt-BR": "As senhas não coincidem. Digite a senha novamente.",
                                   "ru": "Пароли не совпадают. Введите пароль ещё раз.",
                                   "zh-TW": "密碼不一致。請重新輸入密碼。", "zh": "密码不一致。请重新输入密码。"},
    "RegistrationFeedbackDialogTitle": {"es-AR": "Registro completado", "ja": "登録が完了しました",
                                        "pt-BR": "Cadastro concluído", "ru": "Регистрация выполнена",
                                        "zh-TW": "註冊成功", "zh": "注册成功"},
    "RegistrationFeedbackDialogBody": {"es-AR": "Te registraste correctamente. Te enviamos un aviso a la dirección "
                                                "indicada.",
                                       "ja": "登録が完了しました。入力されたアドレスに通知メールを送信しました。",
                                       "pt-BR": "Seu cadastro foi concluído. Enviamos um e-mail de aviso para o "
                                                "endereço informado.",
                                       "ru": "Регистрация прошла успешно. Мы отправили уведомление на указанный "
                                             "адрес.",
                                       "zh-TW": "您已成功註冊。我們已寄送通知郵件至您提供的地址。",
                                       "zh": "您已成功注册。我们已向您提供的地址发送通知邮件。"},
    "FollowUsSectionBody": {"es-AR": "Vantrel mide qué tan rápido tu hardware gráfico renderiza escenas reales y "
                                     "compara el resultado con miles de otros dispositivos. Seguinos para conocer "
                                     "nuevas pruebas, resultados y versiones.",
                            "ja": "Vantrel は、グラフィックハードウェアが実際のシーンを描画する速さを測定し、その結果を"
                                  "何千もの他のデバイスと比較します。新しいテスト、結果、リリースの情報をフォローしてください。",
                            "pt-BR": "O Vantrel mede a velocidade com que seu hardware gráfico renderiza cenas "
                                     "reais e compara o resultado com milhares de outros dispositivos. Siga-nos "
                                     "para novos testes, resultados e versões.",
                            "ru": "Vantrel измеряет, как быстро ваше графическое оборудование отрисовывает "
                                  "реальные сцены, и сравнивает результат с тысячами других устройств. Следите за "
                                  "новыми тестами, результатами и версиями.",
                            "zh-TW": "Vantrel 會測量您的圖形硬體繪製真實場景的速度，並將結果與數千台其他裝置比較。"
                                     "關注我們以取得新測試、結果與版本消息。",
                            "zh": "Vantrel 会测量您的图形硬件渲染真实场景的速度，并将结果与数千台其他设备比较。"
                                  "关注我们以获取新测试、结果和版本消息。"},
}

# key: texts in the order es-AR, ja, pt-BR, ru, zh-TW, zh.
_SYSTEM_INFO_ROWS = {
    "device": ["Dispositivo", "デバイス", "Dispositivo", "Устройство", "裝置", "设备"],
    "os": ["Sistema operativo", "オペレーティングシステム", "Sistema operacional", "Операционная система",
           "作業系統", "操作系统"],
    "display": ["Pantalla", "ディスプレイ", "Tela", "Дисплей", "顯示器", "显示器"],
    "chipset": ["Chipset", "チップセット", "Chipset", "Чипсет", "晶片組", "芯片组"],
    "cpu": ["Procesador", "CPU", "Processador", "Процессор", "處理器", "处理器"],
    "gpu": ["Procesador gráfico", "GPU", "Processador gráfico", "Графический процессор", "圖形處理器", "图形处理器"],
    "memory": ["Memoria", "メモリ", "Memória", "Память", "記憶體", "内存"],
    "storage": ["Almacenamiento", "ストレージ", "Armazenamento", "Накопители", "儲存空間", "存储"],
    "features": ["Funciones", "機能", "Recursos", "Возможности", "功能", "功能"],
    "battery": ["Batería", "バッテリー", "Bateria", "Батарея", "電池", "电池"],
    "frontCamera": ["Cámara frontal", "前面カメラ", "Câmera frontal", "Фронтальная камера", "前鏡頭", "前置摄像头"],
    "backCamera": ["Cámara trasera", "背面カメラ", "Câmera traseira", "Основная камера", "後鏡頭", "后置摄像头"],
    "OpenCL device": ["Dispositivo OpenCL", "OpenCL デバイス", "Dispositivo OpenCL", "Устройство OpenCL",
                      "OpenCL 裝置", "OpenCL 设备"],
    "Cuda device": ["Dispositivo Cuda", "Cuda デバイス", "Dispositivo Cuda", "Устройство Cuda", "Cuda 裝置",
                    "Cuda 设备"],
    "Vulkan device": ["Dispositivo Vulkan", "Vulkan デバイス", "Dispositivo Vulkan", "Устройство Vulkan",
                      "Vulkan 裝置", "Vulkan 设备"],
    "DirectX 11 device": ["Dispositivo DirectX 11", "DirectX 11 デバイス", "Dispositivo DirectX 11",
                          "Устройство DirectX 11", "DirectX 11 裝置", "DirectX 11 设备"],
    "DirectX 12 device": ["Dispositivo DirectX 12", "DirectX 12 デバイス", "Dispositivo DirectX 12",
                          "Устройство DirectX 12", "DirectX 12 裝置", "DirectX 12 设备"],
    "Metal device": ["Dispositivo Metal", "Metal デバイス", "Dispositivo Metal", "Устройство Metal", "Metal 裝置",
                     "Metal 设备"],
    "multiGpu": ["Varias GPU", "マルチ GPU", "Várias GPUs", "Несколько GPU", "多 GPU", "多 GPU"],
    "sensor": ["Sensores", "センサー", "Sensores", "Датчики", "感測器", "传感器"],
    "name": ["Nombre", "名前", "Nome", "Название", "名稱", "名称"],
    "vendor": ["Fabricante", "ベンダー", "Fabricante", "Производитель", "廠商", "厂商"],
    "driver_version": ["Versión del controlador", "ドライバーのバージョン", "Versão do driver", "Версия драйвера",
                       "驅動程式版本", "驱动程序版本"],
    "res/x": ["Ancho (píxeles)", "幅 (ピクセル)", "Largura (pixels)", "Ширина (пиксели)", "寬度 (像素)", "宽度 (像素)"],
    "res/y": ["Alto (píxeles)", "高さ (ピクセル)", "Altura (pixels)", "Высота (пиксели)", "高度 (像素)", "高度 (像素)"],
    "dpi/x": ["DPI horizontal", "水平 DPI", "DPI horizontal", "DPI по горизонтали", "水平 DPI", "水平 DPI"],
    "dpi/y": ["DPI vertical", "垂直 DPI", "DPI vertical", "DPI по вертикали", "垂直 DPI", "垂直 DPI"],
    "is/charging": ["Cargando", "充電中", "Carregando", "Заряжается", "充電中", "正在充电"],
    "is/connected": ["Conectado", "接続済み", "Conectado", "Подключено", "已連接", "已连接"],
    "manufacturer": ["Fabricante", "メーカー", "Fabricante", "Производитель", "製造商", "制造商"],
    "image": ["Imagen", "画像", "Imagem", "Изображение", "圖片", "图片"],
    "long": ["Nombre completo", "正式名称", "Nome completo", "Полное название", "完整名稱", "完整名称"],
    "short": ["Nombre corto", "短い名前", "Nome curto", "Краткое название", "簡稱", "简称"],
    "fingerprint": ["Huella", "フィンガープリント", "Impressão digital", "Отпечаток", "指紋", "指纹"],
    "arch": ["Arquitectura", "アーキテクチャ", "Arquitetura", "Архитектура", "架構", "架构"],
    "build": ["Compilación", "ビルド", "Compilação", "Сборка", "組建", "版本号"],
    "diagonal": ["Diagonal", "対角サイズ", "Diagonal", "Диагональ", "對角線", "对角线"],
    "cores": ["Núcleos", "コア", "Núcleos", "Ядра", "核心", "核心"],
    "threads": ["Procesadores lógicos", "論理プロセッサ", "Processadores lógicos", "Логические процессоры",
                "邏輯處理器", "逻辑处理器"],
    "frequency": ["Frecuencia máxima", "最大クロック", "Frequência máxima", "Максимальная частота", "最高時脈",
                  "最高频率"],
    "driver": ["Controlador", "ドライバー", "Driver", "Драйвер", "驅動程式", "驱动程序"],
    "ids": ["Id. del dispositivo", "デバイス ID", "ID do dispositivo", "ID устройства", "裝置 ID", "设备 ID"],
    "details": ["Módulos", "モジュール", "Módulos", "Модули", "模組", "模块"],
    "size": ["Tamaño", "サイズ", "Tamanho", "Размер", "大小", "大小"],
    "is/removable": ["Extraíble", "取り外し可能", "Removível", "Съёмный", "可移除", "可移除"],
    "level": ["Carga", "充電残量", "Carga", "Заряд", "電量", "电量"],
    "mah": ["Capacidad de diseño", "設計容量", "Capacidade nominal", "Проектная ёмкость", "設計容量", "设计容量"],
    "technology": ["Tecnología", "方式", "Tecnologia", "Технология", "技術", "技术"],
    "error": ["Error", "エラー", "Erro", "Ошибка", "錯誤", "错误"],
    "gpuCount": ["Procesadores gráficos", "グラフィックプロセッサ", "Processadores gráficos",
                 "Графические процессоры", "圖形處理器數", "图形处理器数"],
    "enabled": ["Activo", "有効", "Ativo", "Включено", "已啟用", "已启用"],
    "Feature level": ["Nivel de funciones", "機能レベル", "Nível de recursos", "Уровень функций", "功能層級",
                      "功能级别"],
}

SYSTEM_INFO_LANGUAGES = {
    key: dict(zip(["es-AR", "ja", "pt-BR", "ru", "zh-TW", "zh"], texts)) for key, texts in _SYSTEM_INFO_ROWS.items()
}
