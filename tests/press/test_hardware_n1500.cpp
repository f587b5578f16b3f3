// The settings file, the automatic search and the acquisition service with scripted clients
// behind the client factory.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>

#include "base/formato.h"
#include "press/apoio_n1500.h"
#include "press/hardware_n1500.h"

namespace korva {
namespace {

using teste::esperar_ate;
using teste::gravar_texto;
using teste::porta_cp210x;

// Gives each test its own temporary folder, removed with the fixture. The file does not exist
// until gravar is called, so a test that skips it starts from the defaults.
class ArquivoN1500 : public ::testing::Test {
 protected:
  QString caminho() const { return dir_.filePath("comunicacao_n1500.json"); }
  void gravar(const QByteArray& texto) { gravar_texto(caminho(), texto); }
  QTemporaryDir dir_;
};

TEST_F(ArquivoN1500, CarregarMesclaAsSeisChavesSobreOPadrao) {
  struct Caso {
    const char* nome;
    std::optional<QByteArray> conteudo;
    Json esperado;
  };
  // Unusable content gives the plain defaults. In the last case the merge copies values as they
  // are: 3 stays a number and " COM4 " keeps its blanks, since trimming and conversion belong to
  // config_de_dados.
  const std::vector<Caso> casos = {
      {"arquivo ausente", std::nullopt, CONFIG_PADRAO},
      {"lista JSON", QByteArray("[1, 2]"), CONFIG_PADRAO},
      {"JSON quebrado", QByteArray("{\"porta\": \"COM3\""), CONFIG_PADRAO},
      {"texto solto", QByteArray("\"COM3\""), CONFIG_PADRAO},
      {"chaves parciais, extra ignorada, números mantidos",
       QByteArray(R"({"extra": 1, "casas_decimais": 3, "porta": " COM4 "})"),
       Json{{"porta", " COM4 "},
            {"baudrate", "9600"},
            {"paridade", "N"},
            {"endereco", "1"},
            {"casas_decimais", 3},
            {"timeout_s", "1.0"}}},
  };
  for (const auto& c : casos) {
    // Clears what the previous case wrote, so that "arquivo ausente" and the cases after it start
    // from their own content.
    QFile::remove(caminho());
    if (c.conteudo) gravar(*c.conteudo);
    const Json dados = carregar_dados_hardware(caminho());
    EXPECT_EQ(dados, c.esperado) << c.nome;
    // Same keys, same order as the defaults.
    std::vector<std::string> chaves;
    for (const auto& [k, v] : dados.items()) chaves.push_back(k);
    EXPECT_EQ(chaves, (std::vector<std::string>{"porta", "baudrate", "paridade", "endereco",
                                                "casas_decimais", "timeout_s"}))
        << c.nome;
  }
}

TEST(ConfigDeDados, TabelaDeConversao) {
  struct Caso {
    const char* nome;
    Json dados;
    QString porta;
    std::optional<double> timeout;
    std::optional<ConfigN1500> esperado;
  };
  // Builds the expected configuration from the default one on COM3, so each accepted case spells
  // out just the field it changes.
  const auto cfg = [](auto mudar) {
    ConfigN1500 c;
    c.porta = "COM3";
    mudar(c);
    return std::optional<ConfigN1500>(c);
  };
  const auto nada = [](ConfigN1500&) {};
  // Each row gives the file's data, the port passed apart from them, an optional time-out and the
  // result. A given time-out replaces the file's before it is read: "lixo" with 0.65 is accepted,
  // while "rápido" with none given refuses the whole configuration. Keys missing from the data
  // take their defaults, but a key present with an empty or null value is refused.
  const std::vector<Caso> casos = {
      {"padrão", CONFIG_PADRAO, "COM3", {}, cfg(nada)},
      {"porta aparada", CONFIG_PADRAO, "  COM3 \t", {}, cfg(nada)},
      {"porta vazia", CONFIG_PADRAO, "", {}, std::nullopt},
      {"porta só de brancos", CONFIG_PADRAO, "   ", {}, std::nullopt},
      {"vírgula decimal no tempo limite",
       Json{{"timeout_s", "1,5"}},
       "COM3",
       {},
       cfg([](ConfigN1500& c) { c.timeout_s = 1.5; })},
      {"tempo limite numérico", Json{{"timeout_s", 2}}, "COM3", {}, cfg([](ConfigN1500& c) {
         c.timeout_s = 2.0;
       })},
      {"tempo limite dado vence o arquivo", Json{{"timeout_s", "lixo"}}, "COM3", 0.65,
       cfg([](ConfigN1500& c) { c.timeout_s = 0.65; })},
      {"tempo limite ilegível", Json{{"timeout_s", "rápido"}}, "COM3", {}, std::nullopt},
      {"tempo limite zero", Json{{"timeout_s", "0"}}, "COM3", {}, std::nullopt},
      {"baudrate 9600.0 em texto", Json{{"baudrate", "9600.0"}}, "COM3", {}, std::nullopt},
      {"baudrate numérico", Json{{"baudrate", 19200}}, "COM3", {}, cfg([](ConfigN1500& c) {
         c.baudrate = 19200;
       })},
      {"endereço vazio", Json{{"endereco", ""}}, "COM3", {}, std::nullopt},
      {"endereço com brancos", Json{{"endereco", " 5 "}}, "COM3", {}, cfg([](ConfigN1500& c) {
         c.endereco = 5;
       })},
      {"endereço nulo", Json{{"endereco", nullptr}}, "COM3", {}, std::nullopt},
      {"casas decimais inteiras do JSON",
       Json{{"casas_decimais", 3}},
       "COM3",
       {},
       cfg([](ConfigN1500& c) { c.casas_decimais = 3; })},
      {"casas decimais em texto quebrado",
       Json{{"casas_decimais", "dois"}},
       "COM3",
       {},
       std::nullopt},
      // The indicator's decimal point is 0 to 3; a time-out is at most 10 s.
      {"casas decimais 9", Json{{"casas_decimais", "9"}}, "COM3", {}, std::nullopt},
      {"casas decimais negativas", Json{{"casas_decimais", "-1"}}, "COM3", {}, std::nullopt},
      {"time-out enorme", Json{{"timeout_s", "1e9"}}, "COM3", {}, std::nullopt},
      {"time-out de 10 s", Json{{"timeout_s", "10"}}, "COM3", {}, cfg([](ConfigN1500& c) {
         c.timeout_s = 10.0;
       })},
      {"paridade em maiúscula", Json{{"paridade", "e"}}, "COM3", {}, cfg([](ConfigN1500& c) {
         c.paridade = "E";
       })},
  };
  for (const auto& c : casos) {
    const auto r = config_de_dados(c.dados, c.porta, c.timeout);
    // Compared first, so that a wrongly accepted or refused case is reported by name; the values
    // are looked at only when both sides have one.
    EXPECT_EQ(r.has_value(), c.esperado.has_value()) << c.nome;
    if (r && c.esperado) {
      EXPECT_EQ(*r, *c.esperado) << c.nome;
      // No key of the file sets these three, so they stay the same across the accepted cases.
      EXPECT_EQ(r->stopbits, 1);
      EXPECT_EQ(r->bytesize, 8);
      EXPECT_EQ(r->tentativas, 1);
    }
  }
}

TEST_F(ArquivoN1500, CarregarConfigDoArquivo) {
  gravar(R"({"porta": " COM4 ", "timeout_s": "1,5", "casas_decimais": 1})");
  const auto c = carregar_config_hardware(caminho());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->porta, "COM4");
  EXPECT_DOUBLE_EQ(c->timeout_s, 1.5);
  EXPECT_EQ(c->casas_decimais, 1);

  // One unreadable value refuses the whole configuration, even with a valid port: "9600.0" is not
  // replaced by the default 9600.
  gravar(R"({"porta": "COM4", "baudrate": "9600.0"})");
  EXPECT_FALSE(carregar_config_hardware(caminho()));
  QFile::remove(caminho());
  EXPECT_FALSE(carregar_config_hardware(caminho()));  // no port configured
}

TEST_F(ArquivoN1500, SalvarPortaReescreveAsSeisChavesComoTexto) {
  gravar(R"({"extra": true, "casas_decimais": 3, "timeout_s": 1.5, "porta": "COM1"})");
  // A null Json means that the other values come from the file.
  ASSERT_TRUE(salvar_porta_detectada("  COM7 ", Json(), caminho()));

  QFile f(caminho());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray texto = f.readAll();
  // The port is trimmed, 3 and 1.5 become text, "extra" disappears, and the keys missing from the
  // file are filled from the defaults. The comparison also fixes the key order, the indentation
  // and the absence of a final newline.
  EXPECT_EQ(texto,
            "{\n"
            "  \"porta\": \"COM7\",\n"
            "  \"baudrate\": \"9600\",\n"
            "  \"paridade\": \"N\",\n"
            "  \"endereco\": \"1\",\n"
            "  \"casas_decimais\": \"3\",\n"
            "  \"timeout_s\": \"1.5\"\n"
            "}");
  EXPECT_FALSE(QFile::exists(caminho() + ".tmp"));

  // Data given by the caller win over the file's.
  ASSERT_TRUE(salvar_porta_detectada("COM8", Json{{"endereco", 4}}, caminho()));
  const Json j = teste::ler_json(caminho());
  EXPECT_EQ(j["porta"], "COM8");
  EXPECT_EQ(j["endereco"], "4");
  EXPECT_EQ(j["casas_decimais"], "2");  // from the defaults, not from the file

  // An empty port or an unwritable place writes nothing and leaves the old file as it was.
  EXPECT_FALSE(salvar_porta_detectada("   ", Json(), caminho()));
  // The parent of this path is a regular file, so its folder cannot be created and the write must
  // fail.
  const QString sob_arquivo = caminho() + "/dentro/comunicacao_n1500.json";
  EXPECT_FALSE(salvar_porta_detectada("COM9", Json(), sob_arquivo));
  // Neither refused call touched the file, which still holds the port of the last good save.
  EXPECT_EQ(teste::ler_json(caminho())["porta"], "COM8");

  // A file that exists but cannot be read is the user's: never replaced by defaults.
  const QByteArray quebrado = R"({"baudrate": "19200", "paridade": "E",})";
  gravar(quebrado);
  EXPECT_FALSE(salvar_porta_detectada("COM9", Json(), caminho()));
  // The refusal holds even when the caller brings its own data, although the file's values would
  // not be used then.
  EXPECT_FALSE(salvar_porta_detectada("COM9", Json{{"endereco", 4}}, caminho()));
  QFile f2(caminho());
  ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f2.readAll() == quebrado);
}

TEST(Assinatura, IgualSoParaConfiguracoesIguais) {
  // Without a configuration there is no signature, which keeps "none" distinct from every real
  // configuration.
  EXPECT_FALSE(assinatura_config(std::nullopt));
  ConfigN1500 a;
  a.porta = "COM3";
  const auto sa = assinatura_config(a);
  ASSERT_TRUE(sa);
  std::vector<QString> nomes;
  // The signature is a sequence of name and value pairs in alphabetical order, covering the three
  // fixed fields as well as the six from the file.
  for (const auto& [nome, valor] : *sa) nomes.push_back(nome);
  EXPECT_EQ(nomes,
            (std::vector<QString>{"baudrate", "bytesize", "casas_decimais", "endereco", "paridade",
                                  "porta", "stopbits", "tentativas", "timeout_s"}));
  EXPECT_EQ(assinatura_config(a), sa);
  // One change at a time must alter the signature. The time-out differs from the default 1.0 by
  // one ten-millionth, so a signature that rounded it to a few decimals would fail here.
  for (auto mudar : std::vector<std::function<void(ConfigN1500&)>>{
           [](ConfigN1500& c) { c.casas_decimais = 3; },
           [](ConfigN1500& c) { c.timeout_s = 1.0000001; },
           [](ConfigN1500& c) { c.porta = "COM4"; }, [](ConfigN1500& c) { c.tentativas = 0; }}) {
    ConfigN1500 b = a;
    mudar(b);
    EXPECT_NE(assinatura_config(b), sa);
  }
}

// ---- Automatic search ----------------------------------------------------------------------

class Busca : public ArquivoN1500 {
 protected:
  std::shared_ptr<teste::Roteiro> roteiro_ = std::make_shared<teste::Roteiro>();
  // COM1 to COMn in numeric order, all with CP210x identifiers.
  std::vector<PortaSerialInfo> portas(int n) {
    std::vector<PortaSerialInfo> v;
    for (int i = 1; i <= n; ++i) v.push_back(porta_cp210x(QString("COM%1").arg(i)));
    return v;
  }
};

TEST_F(Busca, DozePortasSoAsOitoPrimeirasSaoTentadas) {
  // No reading is scripted, so every port opens and then fails to read, and the search runs on
  // until its own limit of eight stops it.
  const auto r = localizar_n1500_cp210x(Json(), {}, teste::fabrica_roteirizada(roteiro_),
                                        portas(12), {}, caminho());
  EXPECT_FALSE(r.config);
  EXPECT_FALSE(r.leitura);
  EXPECT_EQ(r.mensagem, "Nenhum N1500 respondeu nas portas CP210x detectadas.");
  EXPECT_EQ(roteiro_->portas_criadas(),
            (std::vector<QString>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
  // The probes use a short time-out and no retry, so a silent port holds up the search as little
  // as possible.
  for (const auto& c : roteiro_->criados) {
    EXPECT_DOUBLE_EQ(c.timeout_s, 0.65);
    EXPECT_EQ(c.tentativas, 0);
  }
}

TEST_F(Busca, PortaSalvaPrimeiroPortaIgnoradaContaEntreAsOito) {
  // The saved port is compared without letter case; the skipped one is never opened but takes
  // one of the eight places.
  gravar(R"({"porta": "com11"})");
  localizar_n1500_cp210x(Json(), " com2 ", teste::fabrica_roteirizada(roteiro_), portas(12), {},
                         caminho());
  // The eight places go to COM11, COM1, COM2 and COM3 to COM7. COM2 is skipped, which leaves seven
  // clients, and COM8 is not reached. A list given by the caller keeps its order after the saved
  // port.
  EXPECT_EQ(roteiro_->portas_criadas(),
            (std::vector<QString>{"COM11", "COM1", "COM3", "COM4", "COM5", "COM6", "COM7"}));
}

TEST_F(Busca, PrimeiraQueRespondeVenceECancelamentoPara) {
  // COM1 opens but gives no reading, COM2 does not open, and COM3 and COM4 would both answer.
  roteiro_->leitura["COM3"] = teste::leitura(4000);
  roteiro_->leitura["COM4"] = teste::leitura(1);
  roteiro_->abre["COM2"] = false;
  const auto r =
      localizar_n1500_cp210x(Json{{"casas_decimais", "2"}, {"endereco", "3"}}, {},
                             teste::fabrica_roteirizada(roteiro_), portas(6), {}, caminho());
  ASSERT_TRUE(r.config && r.leitura);
  EXPECT_EQ(r.config->porta, "COM3");
  EXPECT_EQ(r.config->endereco, 3);
  EXPECT_EQ(r.leitura->bruto_uint16, 4000);
  EXPECT_EQ(r.mensagem, "Comunicação OK · PV = 40.00 tf");
  // COM1, COM2 and COM3: the search stops at the first answer and makes no client for COM4.
  EXPECT_EQ(roteiro_->portas_criadas().size(), 3u);

  auto r2 = std::make_shared<teste::Roteiro>();
  // The question is put once before each port. The answers are no, no, yes, so two clients are
  // made and the third port is left alone.
  int perguntas = 0;
  localizar_n1500_cp210x(
      Json(), {}, teste::fabrica_roteirizada(r2), portas(6), [&] { return ++perguntas > 2; },
      caminho());
  EXPECT_EQ(r2->portas_criadas().size(), 2u);
}

TEST_F(Busca, SemPortasDadasUsaOListadorDoProcesso) {
  // COM1 carries other identifiers and must be filtered out of the search.
  definir_listador_portas([] {
    PortaSerialInfo ft;
    ft.device = "COM1";
    ft.vid = 0x0403;
    ft.pid = 0x6001;
    return std::vector<PortaSerialInfo>{porta_cp210x("COM9"), ft, porta_cp210x("COM10")};
  });
  localizar_n1500_cp210x(Json(), {}, teste::fabrica_roteirizada(roteiro_), std::nullopt, {},
                         caminho());
  // The lister is set for the whole process; left in place, it would feed these ports to later
  // tests.
  definir_listador_portas({});
  // Ports from the lister are sorted as text, so COM10 precedes COM9, whereas a list passed by the
  // caller is tried as given.
  EXPECT_EQ(roteiro_->portas_criadas(), (std::vector<QString>{"COM10", "COM9"}));
}

// ---- Service with scripted clients ---------------------------------------------------------

class ServicoFalso : public ArquivoN1500 {
 protected:
  std::shared_ptr<teste::Roteiro> roteiro_ = std::make_shared<teste::Roteiro>();
  std::vector<PortaSerialInfo> portas_;
  DependenciasN1500 dep() {
    DependenciasN1500 d;
    d.caminho_config = caminho();
    d.fabrica = teste::fabrica_roteirizada(roteiro_);
    // The lambda reads portas_ at the time of the call and without a lock, so tests must fill it
    // before start().
    d.listador = [this] { return portas_; };
    return d;
  }
  // Short pauses, so that the scripted passes follow one another quickly.
  static IntervalosN1500 pausas(double leitura_s, double reconexao_s, double autodeteccao_s,
                                double sem_config_s = 0.02) {
    return {.leitura_s = leitura_s,
            .reconexao_s = reconexao_s,
            .autodeteccao_s = autodeteccao_s,
            .sem_config_s = sem_config_s};
  }
};

TEST_F(ServicoFalso, AntesDoPrimeiroPassoEParadaSemInicio) {
  N1500HardwareService s(pausas(0.2, 1.5, 4.0), dep());
  // A snapshot can be taken before start(): it is offline, with its own message and seq still 0.
  const SnapshotN1500 snap = s.snapshot();
  EXPECT_FALSE(snap.online);
  EXPECT_EQ(snap.erro, "Comunicação ainda não iniciada.");
  EXPECT_EQ(snap.seq, 0);
  EXPECT_EQ(snap.porta, "");
  EXPECT_FALSE(snap.sample_time);
  s.stop();  // never started: nothing to wait for
  EXPECT_FALSE(s.worker_vivo());
}

TEST_F(ServicoFalso, SemConfiguracaoAguardaConversor) {
  gravar(R"({"porta": "", "baudrate": "9600"})");
  N1500HardwareService s(pausas(0.02, 0.05, 0.05), dep());
  s.start();
  // With no CP210x port the searches find nothing and the state stays "not configured".
  ASSERT_TRUE(esperar_ate(
      [&] {
        const auto x = s.snapshot();
        // Both conditions are needed, because the text changes while a search is running; this
        // waits for the state between searches.
        return x.erro == "Porta do N1500 ainda não configurada; aguardando conversor CP210x." &&
               !x.autodetectando;
      },
      3000));
  // Long enough for several searches at 0.05 s intervals, none of which may make a client or
  // publish a reading.
  QThread::msleep(200);
  const auto x = s.snapshot();
  EXPECT_FALSE(x.online);
  EXPECT_EQ(x.seq, 0);
  EXPECT_TRUE(roteiro_->portas_criadas().empty());
  s.stop();
  EXPECT_FALSE(s.worker_vivo());
}

// The threads of this process that carry `nome`, as the system lists them.
int threads_chamadas(const QString& nome) {
  int n = 0;
  for (const QString& t :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(t));
    // A thread may end between the listing and this open; the open then fails and the thread is
    // not counted. trimmed() drops the newline that the system puts after the name.
    if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).trimmed() == nome) ++n;
  }
  return n;
}

TEST_F(ServicoFalso, WorkerTemONomeDoServicoEnquantoVive) {
  N1500HardwareService s(pausas(0.02, 0.05, 0.05), dep());
  EXPECT_EQ(threads_chamadas("KDX-N1500"), 0);
  s.start();
  // Polled because the new thread may not have taken its name yet when start() returns.
  EXPECT_TRUE(esperar_ate([&] { return threads_chamadas("KDX-N1500") == 1; }, 3000));
  s.stop();
  EXPECT_FALSE(s.worker_vivo());
  // Checked without polling: once stop() has succeeded, the thread must already be gone.
  EXPECT_EQ(threads_chamadas("KDX-N1500"), 0);
}

// A settings file the program cannot use as it is: the status names the file and the cause, the
// search does not run (it would save over the file), the file stays byte for byte, and no reading
// is published, though a CP210x with an indicator is right there.
TEST_F(ServicoFalso, ArquivoDeConfiguracaoRuimNaoESobrescritoENaoLe) {
  portas_ = {porta_cp210x("COM6")};
  roteiro_->leitura["COM6"] = teste::leitura(123);
  // With its closing brackets this makes 140000 bytes, about 137 KiB. That is under the 1024 KiB
  // limit, so the case is refused for its depth and not for its size.
  const QByteArray fundo(70000, '[');
  // Two kinds of message: content that cannot be used as a whole, and valid JSON with one value
  // out of range, which names the key, the value and the accepted range. The 5 MiB case is valid
  // JSON with a blank port, so size alone refuses it.
  const struct {
    const char* nome;
    QByteArray conteudo;
    QString causa;
  } casos[] = {
      {"vírgula sobrando", R"({"baudrate": "19200", "casas_decimais": "3",})",
       "Não foi possível usar comunicacao_n1500.json: o conteúdo não é JSON válido. Corrija o "
       "arquivo; ele não será sobrescrito."},
      {"lista", R"(["COM6"])",
       "Não foi possível usar comunicacao_n1500.json: o conteúdo não é um objeto JSON. Corrija o "
       "arquivo; ele não será sobrescrito."},
      {"aninhado demais", fundo + QByteArray(70000, ']'),
       "Não foi possível usar comunicacao_n1500.json: o arquivo tem mais de 32 níveis de "
       "aninhamento. Corrija o arquivo; ele não será sobrescrito."},
      {"5 MiB", "{\"porta\": \"" + QByteArray(5 * 1024 * 1024, ' ') + "\"}",
       "Não foi possível usar comunicacao_n1500.json: o arquivo passa de 1024 KiB. Corrija o "
       "arquivo; ele não será sobrescrito."},
      {"casas 9", R"({"casas_decimais": "9"})",
       "Configuração inválida em comunicacao_n1500.json: casas_decimais \"9\" (use de 0 a 3)."},
      {"casas -1", R"({"porta": "COM6", "casas_decimais": "-1"})",
       "Configuração inválida em comunicacao_n1500.json: casas_decimais \"-1\" (use de 0 a 3)."},
      {"timeout 0", R"({"timeout_s": "0"})",
       "Configuração inválida em comunicacao_n1500.json: timeout_s \"0\" (use mais de 0 e até 10 "
       "s)."},
      {"timeout -1", R"({"timeout_s": "-1"})",
       "Configuração inválida em comunicacao_n1500.json: timeout_s \"-1\" (use mais de 0 e até 10 "
       "s)."},
      {"timeout nan", R"({"timeout_s": "nan"})",
       "Configuração inválida em comunicacao_n1500.json: timeout_s \"nan\" (use mais de 0 e até 10 "
       "s)."},
      {"timeout 1e9", R"({"porta": "COM6", "timeout_s": "1e9"})",
       "Configuração inválida em comunicacao_n1500.json: timeout_s \"1e9\" (use mais de 0 e até 10 "
       "s)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    gravar(c.conteudo);
    N1500HardwareService s(pausas(0.02, 0.05, 0.05), dep());
    s.start();
    EXPECT_TRUE(esperar_ate([&] { return s.snapshot().erro == c.causa; }, 3000))
        << s.snapshot().erro.toStdString();
    // Three times the search interval, so that a search started by mistake would have time to make
    // a client or rewrite the file.
    QThread::msleep(150);
    // Taken before stop(), while the worker is still running with the bad file.
    const SnapshotN1500 x = s.snapshot();
    s.stop();
    EXPECT_FALSE(x.online);
    EXPECT_EQ(x.seq, 0);
    EXPECT_FALSE(x.valor_tf);
    // The script is shared by all the cases, so an empty list means that no case so far has opened
    // a port, not even to probe it.
    EXPECT_TRUE(roteiro_->portas_criadas().empty());
    QFile f(caminho());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == c.conteudo);
  }

  // Something the program may not read in the file's place (a folder: even root cannot read it
  // as a file) is reported, and the search does not write a file over it.
  QFile::remove(caminho());
  // The file of the last case was removed just before, since a folder cannot be made where a file
  // stands.
  ASSERT_TRUE(QDir().mkpath(caminho()));
  N1500HardwareService s(pausas(0.02, 0.05, 0.05), dep());
  s.start();
  EXPECT_TRUE(esperar_ate(
      [&] {
        return s.snapshot().erro.startsWith(
            "Não foi possível usar comunicacao_n1500.json: o caminho é uma pasta, não um arquivo.");
      },
      3000))
      << s.snapshot().erro.toStdString();
  QThread::msleep(150);
  EXPECT_EQ(s.snapshot().seq, 0);
  s.stop();
  EXPECT_TRUE(QFileInfo(caminho()).isDir());
  EXPECT_TRUE(roteiro_->portas_criadas().empty());
}

// Once a search has ended, its "searching" text is never left as the reason: the cause it was
// looking past comes back.
TEST_F(ServicoFalso, FimDaBuscaDevolveOMotivoReal) {
  gravar(R"({"porta": ""})");
  DependenciasN1500 d = dep();
  std::atomic<int> buscas = 0;
  // One call per search, which makes the counter the number of searches. It is atomic because the
  // service calls the lister while the test runs.
  d.listador = [&] {
    ++buscas;
    return portas_;
  };
  // A long wait after each search, where a stale text would sit.
  N1500HardwareService s(pausas(0.02, 0.05, 0.05, 0.4), d);
  s.start();
  int obsoletos = 0;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1500) {
    // Text and flag come from the same snapshot. The "Procurando" text is legitimate while
    // autodetectando is true and counts as stale once it is false.
    const SnapshotN1500 x = s.snapshot();
    if (!x.autodetectando && x.erro.startsWith("Procurando")) ++obsoletos;
    QThread::msleep(2);
  }
  s.stop();
  // Without at least two searches, finding no stale text would prove nothing.
  EXPECT_GE(buscas.load(), 2);
  EXPECT_EQ(obsoletos, 0);
  EXPECT_EQ(s.snapshot().erro,
            "Porta do N1500 ainda não configurada; aguardando conversor CP210x.");
}

TEST_F(ServicoFalso, BuscaAchaIndicadorSalvaPortaEReconectaComOsDadosDoArquivo) {
  // There is no port in the file, so the service has to search; the other two values must survive
  // the save.
  gravar(R"({"casas_decimais": "1", "timeout_s": "2,5"})");
  portas_ = {porta_cp210x("COM5"), porta_cp210x("COM6")};
  // COM5 has no scripted reading, so the search has to go past it to reach COM6.
  roteiro_->leitura["COM6"] = teste::leitura(123);
  N1500HardwareService s(pausas(0.02, 0.05, 10.0), dep());
  s.start();
  // Three readings show that the link works repeatedly after the search and not just in its probe.
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= 3; }, 5000));
  s.stop();

  const Json j = teste::ler_json(caminho());
  EXPECT_EQ(j["porta"], "COM6");
  EXPECT_EQ(j["casas_decimais"], "1");
  // The search probes with a short time-out and no retry; the link after it uses the file's.
  const auto criados = roteiro_->criados;
  // In order: the probe of COM5, the probe of COM6 and the lasting link on COM6.
  ASSERT_GE(criados.size(), 3u);
  EXPECT_EQ(criados[0].porta, "COM5");
  EXPECT_DOUBLE_EQ(criados[1].timeout_s, 0.65);
  EXPECT_EQ(criados[1].tentativas, 0);
  EXPECT_EQ(criados[2].porta, "COM6");
  EXPECT_DOUBLE_EQ(criados[2].timeout_s, 2.5);
  EXPECT_EQ(criados[2].tentativas, 1);
  const auto x = s.snapshot();
  EXPECT_TRUE(x.online);  // a stopped service keeps its last snapshot
  EXPECT_EQ(x.porta, "COM6");
  // The scripted client works the value out again with the decimals of its configuration: raw 123
  // with one place is 12.3, not the 1.23 that leitura() starts with.
  EXPECT_DOUBLE_EQ(*x.valor_tf, 12.3);
  EXPECT_FALSE(x.autodetectando);
}

TEST_F(ServicoFalso, FalhaAoSalvarPortaAchadaFicaOfflineComAviso) {
  // The settings path lies under a regular file: it reads as defaults and cannot be written.
  gravar("{}");
  DependenciasN1500 d = dep();
  d.caminho_config = caminho() + "/comunicacao_n1500.json";
  portas_ = {porta_cp210x("COM6")};
  roteiro_->leitura["COM6"] = teste::leitura(5);
  N1500HardwareService s(pausas(0.02, 0.05, 10.0, 1.0), d);
  s.start();
  SnapshotN1500 x;
  ASSERT_TRUE(esperar_ate(
      [&] {
        // The matching snapshot is kept in x, so the checks below look at that very state and not
        // at a later one.
        x = s.snapshot();
        return x.erro == "N1500 localizado, mas não foi possível salvar a porta detectada.";
      },
      3000));
  // The port found is still shown, though the service stays offline and publishes no reading.
  EXPECT_EQ(x.porta, "COM6");
  EXPECT_FALSE(x.online);
  EXPECT_EQ(x.seq, 0);
  s.stop();
}

TEST_F(ServicoFalso, PortaConfiguradaFalhandoBuscaOutraSemTentarElaMesma) {
  gravar(R"({"porta": "COM2"})");
  // COM2 opens but has no scripted reading, so the configured port fails at the read and not at
  // the opening.
  portas_ = {porta_cp210x("COM2"), porta_cp210x("COM7")};
  roteiro_->leitura["COM7"] = teste::leitura(700);
  N1500HardwareService s(pausas(0.02, 0.05, 10.0), dep());
  s.start();
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().online; }, 5000));
  s.stop();
  EXPECT_EQ(teste::ler_json(caminho())["porta"], "COM7");
  // COM2 failed twice with the file's settings before the search, which never probed it.
  const auto criados = roteiro_->criados;
  for (const auto& c : criados) {
    if (c.porta == "COM2") {
      // The search probes with 0 retries, so a COM2 client made by it would show up here.
      EXPECT_EQ(c.tentativas, 1);
    }
  }
  const auto lidas = roteiro_->lidas;
  ASSERT_GE(lidas.size(), 3u);
  EXPECT_EQ(lidas[0], "COM2");
  EXPECT_EQ(lidas[1], "COM2");
  EXPECT_EQ(lidas[2], "COM7");
}

TEST_F(ServicoFalso, FalhaDeLeituraPublicaOfflineEMantemSeq) {
  gravar(R"({"porta": "COM2"})");
  roteiro_->leitura["COM2"] = teste::leitura(4000);
  // The 0.2 s between readings is wide compared with the 5 ms polling, which lets the test catch
  // the first reading after the recovery before a second one arrives.
  N1500HardwareService s(pausas(0.2, 0.05, 10.0), dep());
  s.start();
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= 2; }, 3000));
  {
    // The worker is reading the same map, so the script may be changed only under its mutex.
    std::lock_guard t(roteiro_->m);
    roteiro_->leitura["COM2"].reset();
  }
  SnapshotN1500 off;
  ASSERT_TRUE(esperar_ate(
      [&] {
        off = s.snapshot();
        return !off.online;
      },
      3000));
  // The reason published is the client's own error text.
  EXPECT_EQ(off.erro, "TempoEsgotado: falso");
  EXPECT_EQ(off.porta, "COM2");
  // The last measurement is withdrawn along with its time, so an offline snapshot cannot be taken
  // for a current reading.
  EXPECT_FALSE(off.valor_tf);
  EXPECT_FALSE(off.bruto_int16);
  EXPECT_FALSE(off.bruto_uint16);
  EXPECT_FALSE(off.sample_time);
  ASSERT_TRUE(off.config);  // the configuration stays
  // Several reconnections at 0.05 s fit in this pause, and a failed one must not advance seq.
  QThread::msleep(150);
  EXPECT_EQ(s.snapshot().seq, off.seq);
  {
    std::lock_guard t(roteiro_->m);
    roteiro_->leitura["COM2"] = teste::leitura(4001);
  }
  SnapshotN1500 on;
  ASSERT_TRUE(esperar_ate(
      [&] {
        on = s.snapshot();
        return on.online;
      },
      3000));
  // seq goes on from where it stood, neither restarted nor advanced by the failures in between.
  EXPECT_EQ(on.seq, off.seq + 1);
  EXPECT_EQ(on.bruto_uint16, 4001);
  // sample_time is on the monotonic clock, not the time of day, so it must be compared with
  // relogio_monotonico().
  EXPECT_NEAR(*on.sample_time, relogio_monotonico(), 1.0);
  s.stop();
}

// A stop() that gives up while the worker is blocked in a serial request must not leave the
// service dead: the following start() has to end with a worker that keeps reading.
TEST_F(ServicoFalso, StartDepoisDeStopQueDesistiuVoltaALer) {
  gravar(R"({"porta": "COM2"})");
  roteiro_->leitura["COM2"] = teste::leitura(10);
  N1500HardwareService s(pausas(0.02, 0.05, 10.0), dep());
  s.start();
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= 1; }, 3000));

  roteiro_->pausa_leitura_ms = 5000;  // longer than stop()'s 4 s
  // Waits for a read that is really sleeping; without this, stop() could arrive between two
  // readings and succeed at once.
  ASSERT_TRUE(esperar_ate([&] { return roteiro_->leituras_em_curso > 0; }, 3000));
  s.stop();
  EXPECT_TRUE(s.worker_vivo());  // stop() gave up; the worker is still in its request
  // The read in progress keeps its 5 s, as the pause was taken when it began; only the following
  // ones are fast.
  roteiro_->pausa_leitura_ms = 0;
  const long long seq = s.snapshot().seq;
  s.start();

  // The blocked request may still deliver one reading of its own. Three more need a worker that
  // goes on looping after start().
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= seq + 3; }, 5000))
      << "the service stopped reading after start()";
  EXPECT_TRUE(s.worker_vivo());
  s.stop();
  EXPECT_FALSE(s.worker_vivo());
}

TEST_F(ServicoFalso, StartEnquantoOWorkerAntigoSaiComecaOutroDepoisDele) {
  // This time the old worker has already seen the stop and is closing its client slowly: the
  // new worker must wait for it and then take over.
  gravar(R"({"porta": "COM2"})");
  roteiro_->leitura["COM2"] = teste::leitura(10);
  N1500HardwareService s(pausas(0.02, 0.05, 10.0), dep());
  s.start();
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= 1; }, 3000));

  // The pause is in the close this time: readings stay fast, so the worker notices the stop
  // quickly and then blocks while releasing the port.
  roteiro_->pausa_fechar_ms = 5000;
  s.stop();
  EXPECT_TRUE(s.worker_vivo());
  // Confirms where the old worker is held: in desconectar, not in a read.
  EXPECT_GT(roteiro_->fechamentos_em_curso.load(), 0);
  // The close under way still lasts its 5 s, of which stop() has used about 4; later closes are
  // immediate, so the last stop() can succeed.
  roteiro_->pausa_fechar_ms = 0;
  const long long seq = s.snapshot().seq;
  s.start();
  // Nobody reads while the old worker still holds the port.
  EXPECT_EQ(s.snapshot().seq, seq);
  ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= seq + 3; }, 5000))
      << "the service stopped reading after start()";
  s.stop();
  EXPECT_FALSE(s.worker_vivo());
}

TEST_F(ServicoFalso, ServicoDestruidoComWorkerPresoNaoDerruba) {
  gravar(R"({"porta": "COM2"})");
  roteiro_->leitura["COM2"] = teste::leitura(10);
  {
    N1500HardwareService s(pausas(0.02, 0.05, 10.0), dep());
    s.start();
    ASSERT_TRUE(esperar_ate([&] { return s.snapshot().seq >= 1; }, 3000));
    // Longer than the 4 s that stop() waits, but by just half a second, so the worker left behind
    // ends soon after the destructor returns.
    roteiro_->pausa_leitura_ms = 4500;
    ASSERT_TRUE(esperar_ate([&] { return roteiro_->leituras_em_curso > 0; }, 3000));
  }  // destructor: stop() gives up and the worker is let go
  // The detached worker ends on its own once its request returns, touching nothing freed.
  EXPECT_TRUE(esperar_ate([&] { return roteiro_->leituras_em_curso == 0; }, 3000));
  // The count drops before ler_pv returns, so this leaves the worker time to handle the result and
  // finish while the test is still there to show a crash.
  QThread::msleep(100);
}

}  // namespace
}  // namespace korva
