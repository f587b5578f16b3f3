// The diagnostics' logic without a window: local settings, reading the fields, the order of the
// ports, the link counters and the exchange worker (with scripted clients).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>

#include "press/apoio_n1500.h"
#include "press/diagnostico_link.h"

namespace korva::diagnostico_n1500 {
namespace {

using teste::gravar_texto;

// The result of open() is not checked: a file that cannot be opened gives empty bytes, so a
// comparison with real content fails instead of stopping the test.
QByteArray ler_bytes(const QString& caminho) {
  QFile f(caminho);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(ConfigLocal, CarregarDaOsSeisTextosSobreOsPadroes) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath("comunicacao_n1500.json");
  // What a fresh installation would read. The values are text even for numbers, because they go
  // straight into the fields of the window.
  const Json padrao = {{"porta", ""},     {"baudrate", "9600"},    {"paridade", "N"},
                       {"endereco", "1"}, {"casas_decimais", "2"}, {"timeout_s", "1.0"}};
  struct Caso {
    const char* nome;
    std::optional<QByteArray> conteudo;  // nothing: no file
    Json esperado;
  };
  // The expected result of the last case: 3 and 1.5 arrive as JSON numbers and come back as "3"
  // and "1.5", "extra" is dropped, and baudrate and paridade, absent from the file, keep their
  // defaults.
  Json com_valores = padrao;
  com_valores["porta"] = "COM7";
  com_valores["casas_decimais"] = "3";
  com_valores["timeout_s"] = "1.5";
  com_valores["endereco"] = "12";
  const std::vector<Caso> casos = {
      {"sem arquivo", std::nullopt, padrao},
      {"JSON quebrado", QByteArray("{\"porta\": \"COM"), padrao},
      {"lista", QByteArray("[1, 2]"), padrao},
      {"números viram texto e chaves estranhas somem",
       QByteArray(R"({"porta": "COM7", "casas_decimais": 3, "timeout_s": 1.5,
                      "endereco": "12", "extra": true})"),
       com_valores},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // All cases share one path, so the previous content goes first; otherwise the case without a
    // file would read what an earlier one left.
    QFile::remove(caminho);
    if (c.conteudo) gravar_texto(caminho, *c.conteudo);
    const Json lido = carregar_config_local(caminho);
    EXPECT_EQ(lido, c.esperado) << lido.dump();
  }
}

TEST(ConfigLocal, SalvarEscreveOObjetoInteiroAtomicamente) {
  QTemporaryDir dir;
  // Two levels, "dados" and "novo", are missing, so the save has to create the whole path before
  // it can write.
  const QString caminho = dir.filePath("dados/novo/comunicacao_n1500.json");  // folder missing
  const Json dados = {{"porta", "COM3"},       {"baudrate", "9600"},
                      {"paridade", "N"},       {"endereco", "0"},  // not checked: saved as typed
                      {"casas_decimais", "2"}, {"timeout_s", "0,5"}};
  ASSERT_TRUE(salvar_config_local(dados, caminho));
  // The bytes on disk must be exactly the two-space dump, with no newline added at the end.
  EXPECT_EQ(ler_bytes(caminho), QByteArray::fromStdString(dados.dump(2)));
  EXPECT_TRUE(ler_bytes(caminho).contains("\n  \"porta\": \"COM3\""));
  EXPECT_FALSE(QFile::exists(caminho + ".tmp"));
  // Loading does not validate either: the address "0" and the time-out "0,5" come back as they
  // were typed.
  EXPECT_EQ(carregar_config_local(caminho), dados);

  // A folder where the file should be: false, nothing else touched.
  const QString pasta = dir.filePath("ocupado.json");
  ASSERT_TRUE(QDir().mkpath(pasta));
  EXPECT_FALSE(salvar_config_local(dados, pasta));

  // Over a file that cannot be read, the original is kept beside the new one first.
  QFile quebrado(caminho);
  // The text written here ends after a comma with the object still open, so it does not parse.
  // Closing the file before the save matters: until then the bytes may still sit in Qt's buffer.
  ASSERT_TRUE(quebrado.open(QIODevice::WriteOnly | QIODevice::Truncate));
  quebrado.write(R"({"porta": "COM3", "casas_decimais": "1",)");
  quebrado.close();
  ASSERT_TRUE(salvar_config_local(dados, caminho));
  // Exactly one copy also shows that the first save, which found no file at this path, made none.
  const QStringList copias = QFileInfo(caminho).dir().entryList({"*.corrompido"});
  ASSERT_EQ(copias.size(), 1);
  // The copy holds the broken bytes unchanged, so the user can still recover the "1" typed for
  // casas_decimais, which the new file replaces with "2".
  EXPECT_EQ(ler_bytes(QFileInfo(caminho).dir().filePath(copias[0])),
            R"({"porta": "COM3", "casas_decimais": "1",)");
  EXPECT_EQ(carregar_config_local(caminho), dados);
}

TEST(Campos, LeituraEMensagens) {
  // Positional order: port, baud rate, parity, address, decimal places, time-out.
  const CamposN1500 base{"COM3", "9600", "N", "1", "2", "1.0"};
  struct Caso {
    const char* nome;
    CamposN1500 campos;
    QString erro;  // empty: accepted
  };
  // Starts from the accepted fields and changes one thing, so the message a case gets can come
  // only from the field it altered.
  auto com = [&](auto alterar) {
    CamposN1500 c = base;
    alterar(c);
    return c;
  };
  // Both sides of the address limits are covered: 0 and 248 are refused, while " 247 " passes with
  // its blanks trimmed. The time-out accepts a decimal comma, but the baud rate must be a whole
  // number, so "9600.0" is refused though its value is integral.
  const std::vector<Caso> casos = {
      {"padrão", base, ""},
      {"sem porta", com([](auto& c) { c.porta = "  "; }), "Nenhuma porta COM selecionada."},
      {"endereço 0", com([](auto& c) { c.endereco = "0"; }),
       "Endereço Modbus deve ficar entre 1 e 247."},
      {"endereço 248", com([](auto& c) { c.endereco = "248"; }),
       "Endereço Modbus deve ficar entre 1 e 247."},
      {"endereço 247", com([](auto& c) { c.endereco = " 247 "; }), ""},
      {"endereço texto", com([](auto& c) { c.endereco = "1a"; }),
       "o endereço Modbus \"1a\" não é um número inteiro."},
      {"baud decimal", com([](auto& c) { c.baudrate = "9600.0"; }),
       "o baud rate \"9600.0\" não é um número inteiro."},
      {"casas 4", com([](auto& c) { c.casas_decimais = "4"; }),
       "as casas decimais devem ficar entre 0 e 3."},
      {"timeout com vírgula", com([](auto& c) { c.timeout_s = "0,5"; }), ""},
      {"timeout texto", com([](auto& c) { c.timeout_s = "meio"; }),
       "o timeout \"meio\" não é um número."},
      {"timeout zero", com([](auto& c) { c.timeout_s = "0"; }),
       "o timeout deve ser maior que 0 e no máximo 10 s."},
      {"timeout longo", com([](auto& c) { c.timeout_s = "30"; }),
       "o timeout deve ser maior que 0 e no máximo 10 s."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const ConfigLida r = ler_campos(c.campos);
    EXPECT_EQ(r.erro, c.erro);
    // A configuration exists exactly when the message is empty; a caller may test either one.
    EXPECT_EQ(r.config.has_value(), c.erro.isEmpty());
  }

  // Several fields changed at once, to check the converted values: "0,5" becomes 0.5 and the
  // parity "e" is raised to "E".
  const ConfigLida r = ler_campos(com([](auto& c) {
    c.timeout_s = "0,5";
    c.paridade = "e";
    c.endereco = "17";
    c.casas_decimais = "3";
    c.baudrate = "19200";
  }));
  ASSERT_TRUE(r.config);
  EXPECT_EQ(r.config->porta, "COM3");
  EXPECT_DOUBLE_EQ(r.config->timeout_s, 0.5);
  EXPECT_EQ(r.config->paridade, "E");
  EXPECT_EQ(r.config->endereco, 17);
  EXPECT_EQ(r.config->casas_decimais, 3);
  EXPECT_EQ(r.config->baudrate, 19200);
  // The six fields carry none of these three, so they must come out with the same fixed values
  // whatever was typed.
  EXPECT_EQ(r.config->stopbits, 1);
  EXPECT_EQ(r.config->bytesize, 8);
  EXPECT_EQ(r.config->tentativas, 1);

  // What is saved is the fields as typed, trimmed, without a check.
  const Json d = dados_dos_campos({" COM3 ", "9600", "N", " 0 ", "2", "0,5 "});
  // Comparing the dump pins the key order and the quotes around every value. The address "0" is
  // kept here although ler_campos would refuse it.
  EXPECT_EQ(d.dump(), R"({"porta":"COM3","baudrate":"9600","paridade":"N","endereco":"0",)"
                      R"("casas_decimais":"2","timeout_s":"0,5"})");
}

TEST(Portas, ConversorPrimeiroDepoisPorNome) {
  PortaSerialInfo com1;
  com1.device = "COM1";
  com1.description = "Porta de comunicação";
  const std::vector<PortaSerialInfo> portas =
      ordenar_portas({com1, teste::porta_cp210x("COM7"), teste::porta_cp210x("COM10")});
  ASSERT_EQ(portas.size(), 3u);
  // Names are compared as text, so COM10 comes before COM7 ('1' sorts before '7'). COM1 would be
  // first by name but has no CP210x identifiers, so it goes after both converters.
  EXPECT_EQ(portas[0].device, "COM10");
  EXPECT_EQ(portas[1].device, "COM7");
  EXPECT_EQ(portas[2].device, "COM1");

  // The sorted list is COM7, COM1. The current choice is kept while it is still listed; an empty
  // or vanished one falls back to the first entry, and an empty list selects nothing.
  const auto duas = ordenar_portas({com1, teste::porta_cp210x("COM7")});
  EXPECT_EQ(porta_a_selecionar(duas, ""), "COM7");
  EXPECT_EQ(porta_a_selecionar(duas, "COM1"), "COM1");
  EXPECT_EQ(porta_a_selecionar(duas, "COM9"), "COM7");
  EXPECT_EQ(porta_a_selecionar({}, "COM9"), "");

  // The second message appears only when a converter is present, as the list with COM1 alone
  // shows.
  EXPECT_EQ(mensagens_portas(duas), (QStringList{"Portas encontradas: COM7, COM1",
                                                 "Conversor(es) CP210x identificado(s): COM7"}));
  EXPECT_EQ(mensagens_portas({com1}), (QStringList{"Portas encontradas: COM1"}));
  EXPECT_EQ(mensagens_portas({}), (QStringList{"Nenhuma porta serial detectada."}));
}

TEST(Contadores, ContagensEIdaEVolta) {
  ContadoresLink c;
  // Blanks inside a group do not break: the line wraps only at the separators.
  const auto com_espacos = [](const ContadoresLink& k) {
    QString t = k.texto();
    // This check has to come before the replacement below, which turns non-breaking spaces into
    // ordinary ones and would hide the difference.
    EXPECT_FALSE(t.contains(QStringLiteral(" ms"))) << t.toStdString();
    return t.replace(QChar(0x00A0), QLatin1Char(' '));
  };
  EXPECT_EQ(com_espacos(c),
            "Leituras: 0 · Tempo esgotado: 0 · CRC: 0 · Exceções: 0 · Outras falhas: 0 · "
            "Ida e volta: sem medidas");
  // registrar takes seconds while the statistics come out in milliseconds, hence the division.
  for (int ms = 1; ms <= 20; ++ms) c.registrar(TipoFalhaN1500::Nenhuma, ms / 1000.0);
  c.registrar(TipoFalhaN1500::TempoEsgotado, std::nullopt);
  c.registrar(TipoFalhaN1500::Crc, std::nullopt);
  // An exception is still an answer from the indicator, so it carries a round trip. The time-out,
  // CRC and other failures pass none, which is why 24 records give 21 samples.
  c.registrar(TipoFalhaN1500::Excecao, 0.030);
  c.registrar(TipoFalhaN1500::Outra, std::nullopt);
  EXPECT_EQ(c.leituras(), 20);
  EXPECT_EQ(c.tempo_esgotado(), 1);
  EXPECT_EQ(c.crc(), 1);
  EXPECT_EQ(c.excecoes(), 1);
  EXPECT_EQ(c.outras(), 1);
  // 21 round trips: 1..20 ms and 30 ms.
  EXPECT_DOUBLE_EQ(*c.ultima_ms(), 30.0);
  // The middle of 21 sorted values is the 11th, which is 11 ms.
  EXPECT_DOUBLE_EQ(*c.mediana_ms(), 11.0);
  EXPECT_DOUBLE_EQ(*c.p95_ms(), 20.0);  // rank ceil(0.95 * 21) = 20
  EXPECT_EQ(com_espacos(c),
            "Leituras: 20 · Tempo esgotado: 1 · CRC: 1 · Exceções: 1 · Outras falhas: 1 · "
            "Ida e volta: última 30.0 ms · mediana 11.0 ms · p95 20.0 ms");

  ContadoresLink par;
  // Recorded out of order and in even number: sorted they are 10, 20, 30, 40, and the median is
  // (20 + 30) / 2 = 25.
  for (double ms : {10.0, 40.0, 20.0, 30.0}) par.registrar(TipoFalhaN1500::Nenhuma, ms / 1000);
  EXPECT_DOUBLE_EQ(*par.mediana_ms(), 25.0);

  ContadoresLink muitos;
  // The first ten samples last 1 s and the rest 1 ms. Going ten past the limit pushes out exactly
  // the slow ones.
  for (std::size_t i = 0; i < ContadoresLink::AMOSTRAS_MAXIMAS + 10; ++i)
    muitos.registrar(TipoFalhaN1500::Nenhuma, i < 10 ? 1.0 : 0.001);
  EXPECT_DOUBLE_EQ(*muitos.p95_ms(), 1.0);  // the ten slow ones have left the window
}

TEST(ArquivoLog, GravaInteiroOuNada) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath("log.txt");
  QString erro;
  ASSERT_TRUE(gravar_texto_atomico(caminho, "[10:00:00] Diagnóstico inicializado.\n", &erro));
  EXPECT_EQ(QString::fromUtf8(ler_bytes(caminho)), "[10:00:00] Diagnóstico inicializado.\n");
  // The causes in Portuguese, never Qt's "No such file or directory".
  const QString sem_pasta = dir.filePath("falta/log.txt");
  // Unlike salvar_config_local, this function does not create a missing folder; it fails and names
  // it.
  EXPECT_FALSE(gravar_texto_atomico(sem_pasta, "x", &erro));
  EXPECT_EQ(erro, QStringLiteral("não foi possível criar %1 (a pasta %2 não existe).")
                      .arg(sem_pasta, QDir::toNativeSeparators(dir.filePath("falta"))));
  EXPECT_FALSE(gravar_texto_atomico(dir.path(), "x", &erro));
  EXPECT_EQ(erro,
            QStringLiteral("não foi possível criar %1 (o caminho é uma pasta, não um arquivo).")
                .arg(dir.path()));
  EXPECT_FALSE(gravar_texto_atomico("", "x", &erro));
  EXPECT_EQ(erro, "nenhum arquivo escolhido.");
}

// ---- The exchange worker with scripted clients ----------------------------------------------

// Events of every client, in order. Reads on ports named "L..." wait `espera_ms` or until cut
// short.
struct Registro {
  // Guards eventos, which clients fill while the test reads it. copia hands out a copy so that
  // callers can search it without holding the lock.
  std::mutex m;
  std::vector<QString> eventos;
  std::atomic<int> espera_ms{0};
  void anotar(const QString& e) {
    std::lock_guard t(m);
    eventos.push_back(e);
  }
  std::vector<QString> copia() {
    std::lock_guard t(m);
    return eventos;
  }
};

// Connects every time and records its steps, so a test can check the order in which the worker
// opened, read, cut short and closed ports.
class ClienteLento : public ClienteN1500 {
 public:
  ClienteLento(std::shared_ptr<Registro> r, ConfigN1500 c) : r_(std::move(r)), c_(std::move(c)) {}
  bool conectar() override {
    r_->anotar("conectar " + c_.porta);
    aberto_ = true;
    return true;
  }
  void desconectar() override {
    // Recorded only when the port was open, so a repeated close adds no event and exact lists of
    // events stay valid.
    if (aberto_) r_->anotar("desconectar " + c_.porta);
    aberto_ = false;
  }
  bool conectado() const override { return aberto_; }
  std::optional<LeituraPV> ler_pv() override {
    // Waits as a silent indicator does, asking between slices whether it was cut short.
    r_->anotar("lendo " + c_.porta);
    // The wait is taken once, at the start of the read; changing espera_ms later does not affect a
    // read already under way.
    const int espera = c_.porta.startsWith('L') ? r_->espera_ms.load() : 0;
    for (int t = 0; t < espera; t += 10) {
      if (cancelado()) {
        r_->anotar("cortado " + c_.porta);
        erro_ = "TempoEsgotado: cortado";
        return std::nullopt;
      }
      QThread::msleep(10);
    }
    r_->anotar("leu " + c_.porta);
    erro_.clear();
    return teste::leitura(4000);
  }
  QString ultimo_erro() const override { return erro_; }
  TipoFalhaN1500 tipo_ultima_falha() const override {
    // The kind of failure follows from erro_ alone, which is why ler_pv must clear it after a good
    // reading.
    return erro_.isEmpty() ? TipoFalhaN1500::Nenhuma : TipoFalhaN1500::TempoEsgotado;
  }
  const ConfigN1500& config() const override { return c_; }

 private:
  std::shared_ptr<Registro> r_;
  ConfigN1500 c_;
  bool aberto_ = false;
  QString erro_;
};

ConfigN1500 config_porta(const QString& porta) {
  ConfigN1500 c;
  c.porta = porta;
  return c;
}

TEST(Trocas, ResultadosEmOrdemEFechamentoCortaALeitura) {
  auto reg = std::make_shared<Registro>();
  // The factory holds reg by shared_ptr, and so does every client it makes, so the record outlives
  // whichever of them goes last.
  TrocasN1500 trocas([reg](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
    return std::make_unique<ClienteLento>(reg, c);
  });
  std::vector<ResultadoTroca> resultados;
  // With no receiver object given, Qt runs the lambda on the thread that emits the signal;
  // resultados has no lock and relies on that being this thread.
  QObject::connect(&trocas, &TrocasN1500::resultado,
                   [&](const ResultadoTroca& r) { resultados.push_back(r); });

  // A test, then a reading session: results come back in order, on this thread.
  trocas.testar(config_porta("T"));
  trocas.abrir(config_porta("L"), 7);
  trocas.ler(7);
  ASSERT_TRUE(teste::esperar([&] { return resultados.size() == 3; }, 5000));
  EXPECT_EQ(resultados[0].tipo, ResultadoTroca::Tipo::Teste);
  EXPECT_TRUE(resultados[0].ok);
  // The scripted raw value 4000 with two decimal places reads as 40.00 tf.
  EXPECT_EQ(resultados[0].mensagem, "Comunicação OK · PV = 40.00 tf");
  EXPECT_TRUE(resultados[0].pediu);
  EXPECT_TRUE(resultados[0].ida_volta_s.has_value());
  EXPECT_EQ(resultados[1].tipo, ResultadoTroca::Tipo::Abertura);
  EXPECT_EQ(resultados[1].sessao, 7);
  EXPECT_TRUE(resultados[1].ok);
  EXPECT_EQ(resultados[2].tipo, ResultadoTroca::Tipo::Leitura);
  EXPECT_TRUE(resultados[2].ok);
  EXPECT_EQ(resultados[2].falha, TipoFalhaN1500::Nenhuma);

  // A reading that would wait a minute is cut short by the close that follows it; a test sent
  // after the close is not.
  reg->espera_ms = 60000;
  trocas.ler(7);
  const auto anotado = [&](const QString& e) {
    const auto ev = reg->copia();
    return std::count(ev.begin(), ev.end(), e);
  };
  // The first session read already left one "lendo L", so the second one is what proves that the
  // long read has started before the close is sent.
  ASSERT_TRUE(teste::esperar([&] { return anotado("lendo L") == 2; }, 5000));
  trocas.fechar();
  trocas.testar(config_porta("T2"));
  // Two more results, the cut reading and the test on T2; the close itself reports none.
  ASSERT_TRUE(teste::esperar([&] { return resultados.size() == 5; }, 10000));
  EXPECT_EQ(resultados[3].tipo, ResultadoTroca::Tipo::Leitura);
  EXPECT_FALSE(resultados[3].ok);
  EXPECT_EQ(resultados[3].falha, TipoFalhaN1500::TempoEsgotado);
  EXPECT_EQ(resultados[4].tipo, ResultadoTroca::Tipo::Teste);
  EXPECT_TRUE(resultados[4].ok);
  const std::vector<QString> ev = reg->copia();
  const auto pos = [&](const QString& e) {
    return std::find(ev.begin(), ev.end(), e) - ev.begin();
  };
  // A missing event gets the position past the end. If "cortado L" or "desconectar L" were absent,
  // one of these two comparisons would therefore fail.
  EXPECT_LT(pos("cortado L"), pos("desconectar L"));
  EXPECT_LT(pos("desconectar L"), pos("conectar T2"));
}

TEST(Trocas, EncerrarFechaAPortaAntesDeAvisar) {
  auto reg = std::make_shared<Registro>();
  auto trocas =
      std::make_unique<TrocasN1500>([reg](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
        return std::make_unique<ClienteLento>(reg, c);
      });
  bool encerrou = false;
  std::vector<QString> ao_encerrar;
  QObject::connect(trocas.get(), &TrocasN1500::encerrado, [&] {
    encerrou = true;
    // Copied inside the handler, at the moment of the signal: a copy made later could not tell
    // whether the port was closed before or after it.
    ao_encerrar = reg->copia();
  });
  trocas->abrir(config_porta("L"), 1);
  reg->espera_ms = 60000;
  trocas->ler(1);
  ASSERT_TRUE(teste::esperar([&] { return reg->copia().size() >= 2; }, 5000));  // read under way
  trocas->encerrar();
  trocas->ler(1);  // nothing is taken after the end
  ASSERT_TRUE(teste::esperar([&] { return encerrou; }, 10000));
  EXPECT_TRUE(trocas->encerrado_ja());
  // The single "lendo L" shows that the second request was not read before the end was announced.
  EXPECT_EQ(ao_encerrar,
            (std::vector<QString>{"conectar L", "lendo L", "cortado L", "desconectar L"}));

  // A worker never told to end is ended by its destructor, port closed.
  auto outro =
      std::make_unique<TrocasN1500>([reg](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
        return std::make_unique<ClienteLento>(reg, c);
      });
  // espera_ms is still 60000 and the name starts with 'L', so this read is also waiting when the
  // worker is destroyed.
  outro->abrir(config_porta("L2"), 1);
  outro->ler(1);
  ASSERT_TRUE(teste::esperar(
      [&] {
        const auto ev = reg->copia();
        return std::find(ev.begin(), ev.end(), "lendo L2") != ev.end();
      },
      5000));
  outro.reset();
  // Looked at right after reset(), without polling: the destructor itself has to wait until the
  // read is cut and the port closed.
  const auto ev = reg->copia();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "cortado L2"), ev.end());
  EXPECT_NE(std::find(ev.begin(), ev.end(), "desconectar L2"), ev.end());
}

}  // namespace
}  // namespace korva::diagnostico_n1500
