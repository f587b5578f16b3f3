// The cloud outbox on real SQLite files: what goes in, in which order it comes out, how failures
// push an event back, the byte ceiling, the count kept without a query, damaged files, and two
// threads at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <set>
#include <thread>

#include "cloud/fila_cloud.h"
#include "storage/sqlite.h"

namespace korva {
namespace {

// Every test declares its QTemporaryDir before the queue, so on leaving the test the queue closes
// its file first and the folder is removed after.
QString arquivo(const QTemporaryDir& d) { return d.filePath("korva_cloud_queue.db"); }

// Reduces a batch to its ids and keeps their order, so one comparison checks both which events
// came out and in what sequence.
std::vector<std::string> ids(const std::vector<FilaCloud::Evento>& eventos) {
  std::vector<std::string> r;
  for (const auto& e : eventos) r.push_back(e.event_id);
  return r;
}

// Seconds since the epoch as a double, the same scale as the next_attempt_at column, so the two
// can be compared directly.
double agora() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A file that cannot be opened reads as empty, which then differs from the non-empty content the
// caller expects.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Laboratory first, report path second; the empty path means the event carries no report.
const FilaCloud::Opcoes LAB{"lab_1", ""};

TEST(FilaCloud, EnvelopeCompactoEPrimeiroIdFica) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  const Json payload = {{"amostra", "Concreto C30 — obra São João"}, {"carga", 12.5}};
  // The blanks around the id are trimmed before it is stored and returned, so later calls must use
  // "evt_a".
  EXPECT_EQ(fila.adicionar("test.started", payload, "  evt_a  ", LAB), "evt_a");
  // Adding an id that is already queued hands back that id but changes nothing: type and payload
  // stay those of the first call, and the count stays at 1.
  EXPECT_EQ(fila.adicionar("test.finished", Json{{"outro", 1}}, "evt_a", LAB), "evt_a");
  EXPECT_EQ(fila.quantidade(), 1);

  const auto r = fila.proximos("lab_1");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].event_type, "test.started");
  EXPECT_EQ(r[0].attempts, 0);
  // Zero lies in the past for any clock reading, so a new event is due at once.
  EXPECT_EQ(r[0].next_attempt_at, 0);
  EXPECT_EQ(r[0].last_error, "");
  // {event_id, event_type, occurred_at, payload} in this order, no blanks, accents as they are.
  const std::string esperado_inicio =
      R"({"event_id":"evt_a","event_type":"test.started","occurred_at":")" + r[0].created_at +
      R"(","payload":{"amostra":"Concreto C30 — obra São João","carga":12.5}})";
  EXPECT_EQ(r[0].payload_json, esperado_inicio);
  // UTC to the second, as in "2026-01-01T00:00:00Z": 10 characters of date, the T, 8 of time and
  // the Z.
  EXPECT_EQ(r[0].created_at.size(), 20u);

  // No id: a fresh "evt_" one; text that is not UTF-8 is replaced, never a failure.
  const std::string novo = fila.adicionar("test.cancelled", Json{{"reason", "a\xff"}}, {}, LAB);
  EXPECT_EQ(novo.rfind("evt_", 0), 0u);
  // The 4 characters of "evt_" and 32 more.
  EXPECT_EQ(novo.size(), 36u);
  EXPECT_EQ(fila.quantidade(), 2);
  const auto r2 = fila.proximos("lab_1");
  ASSERT_EQ(r2.size(), 2u);
  // The stray byte 0xFF comes out as U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_NE(r2[1].payload_json.find("a\xEF\xBF\xBD"), std::string::npos);
}

TEST(FilaCloud, AtrasadoNaoSeguraOsSeguintes) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  for (const char* id : {"e1", "e2", "e3"}) fila.adicionar("test.started", Json::object(), id, LAB);
  EXPECT_EQ(ids(fila.proximos("lab_1")), (std::vector<std::string>{"e1", "e2", "e3"}));

  // One attempt puts e1 off by 2 seconds, so the reads below leave it out as long as they run
  // within that time.
  fila.falhar("e1", 1, "Nao foi possivel acessar o Korva Cloud: timeout");
  EXPECT_EQ(ids(fila.proximos("lab_1")), (std::vector<std::string>{"e2", "e3"}));
  fila.concluir("e2");
  EXPECT_EQ(ids(fila.proximos("lab_1")), (std::vector<std::string>{"e3"}));
  EXPECT_EQ(fila.quantidade(), 2);  // the delayed one still counts
}

TEST(FilaCloud, AtrasoDobraAte512sEMensagemCortada) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  // The delay is 2 to the power of the attempts, with the exponent kept between 1 and 9: 4 gives
  // 16 s, 9 gives 512 s, and 12 still gives 512 s. The stored attempts are raised to at least 1
  // (-3 becomes 1) but have no such ceiling, so 12 stays 12.
  const struct {
    int dado, tentativas;
    double atraso;
  } casos[] = {{-3, 1, 2}, {0, 1, 2}, {1, 1, 2}, {4, 4, 16}, {9, 9, 512}, {12, 12, 512}};
  QString longa;
  for (int i = 0; i < 600; ++i) longa += QStringLiteral("é");
  // 601 characters between blanks. After trimming and cutting to 500, the emoji and 499 accented
  // letters remain. The emoji takes two UTF-16 units, so a cut that counted units would keep one
  // letter fewer.
  const std::string mensagem = "  " + (QStringLiteral("😀") + longa).toStdString() + "  ";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dado);
    fila.adicionar("test.started", Json::object(), "e", LAB);
    // The clock is read on both sides of falhar because the moment it uses lies somewhere between;
    // the due time must fall in that window plus the delay, with 10 ms to spare.
    const double antes = agora();
    fila.falhar("e", c.dado, mensagem);
    const double depois = agora();
    // A delayed event is hidden from proximos, so its row is read through a second connection.
    sql::Conexao con(arquivo(d), 1000);
    sql::Comando q(con,
                   "SELECT attempts, next_attempt_at, last_error FROM cloud_outbox "
                   "WHERE event_id = 'e'");
    ASSERT_TRUE(q.passo());
    EXPECT_EQ(q.inteiro(0), c.tentativas);
    EXPECT_GE(q.real(1), antes + c.atraso - 0.01);
    EXPECT_LE(q.real(1), depois + c.atraso + 0.01);
    const QString erro = q.texto(2);
    EXPECT_EQ(erro.toUcs4().size(), 500);  // characters, the emoji whole
    EXPECT_TRUE(erro.startsWith(QStringLiteral("😀é")));
    EXPECT_TRUE(fila.proximos("lab_1").empty());
    // Removes the row so that the next case can reuse the id "e"; otherwise adicionar would keep
    // the old row with its attempts. The reader above still has its statement open, which
    // write-ahead logging allows beside a writer.
    fila.concluir("e");
  }
  fila.adicionar("test.started", Json::object(), "curta", LAB);
  fila.falhar("curta", 1, "  sem conexão \n");
  sql::Conexao con(arquivo(d), 1000);
  sql::Comando q(con, "SELECT last_error FROM cloud_outbox WHERE event_id = 'curta'");
  ASSERT_TRUE(q.passo());
  EXPECT_EQ(q.texto(0), QStringLiteral("sem conexão"));
}

TEST(FilaCloud, LimiteEntre1E25SoDoLaboratorio) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  // Empty ids make each call a new event, so these are 30 separate rows.
  for (int i = 0; i < 30; ++i) fila.adicionar("test.started", Json::object(), {}, LAB);
  fila.adicionar("test.finished", Json::object(), "outro", {"lab_2", ""});
  fila.adicionar("test.finished", Json::object(), "sem_lab", {});
  // The requested size is brought into 1 to 25: 100 gives 25, while 0 and -5 give 1. Reading
  // removes nothing, so each case sees the same 30 rows.
  const struct {
    int pedido;
    std::size_t dados;
  } casos[] = {{100, 25}, {25, 25}, {8, 8}, {1, 1}, {0, 1}, {-5, 1}};
  for (const auto& c : casos)
    EXPECT_EQ(fila.proximos("lab_1", c.pedido).size(), c.dados) << c.pedido;
  // Without a size the batch is 8.
  EXPECT_EQ(fila.proximos("lab_1").size(), 8u);
  EXPECT_EQ(ids(fila.proximos("lab_2", 25)), std::vector<std::string>{"outro"});
  // An empty laboratory is a value of its own, matching only events queued without one; it does
  // not mean all laboratories.
  EXPECT_EQ(ids(fila.proximos("", 25)), std::vector<std::string>{"sem_lab"});
  EXPECT_TRUE(fila.proximos("lab_3").empty());
  // The count covers the whole file, whichever the laboratory: 30 + 1 + 1.
  EXPECT_EQ(fila.quantidade(), 32);
}

TEST(FilaCloud, MilEventosNoMesmoSegundoSaemNaOrdem) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  // The ids run from evt_9999 down to evt_9000, and many rows share a created_at because it holds
  // whole seconds, so neither column could give the order back.
  std::vector<std::string> enviados;
  // Ids that sort the other way round, so only the queue order can give them back in order.
  for (int i = 0; i < 1000; ++i)
    enviados.push_back(
        fila.adicionar("test.started", Json{{"i", i}}, "evt_" + std::to_string(9999 - i), LAB));
  std::vector<std::string> recebidos;
  for (auto lote = fila.proximos("lab_1", 25); !lote.empty(); lote = fila.proximos("lab_1", 25))
    for (const auto& e : lote) {
      recebidos.push_back(e.event_id);
      // proximos only reads, so this removal is what moves the loop on; without it the same 25
      // events would return forever.
      fila.concluir(e.event_id);
    }
  EXPECT_EQ(recebidos, enviados);
  EXPECT_EQ(fila.quantidade(), 0);
}

TEST(FilaCloud, TetoDeBytesDescartaAndamentoMaisAntigoNuncaResultado) {
  QTemporaryDir d;
  const std::string bloco(1000, 'x');
  FilaCloud fila(arquivo(d), 6000);  // room for five events of about 1.1 kB
  fila.adicionar("test.finished", Json{{"b", bloco}}, "res1", LAB);
  fila.adicionar("test.started", Json{{"b", bloco}}, "ini1", LAB);
  fila.adicionar("test.rupture_detected", Json{{"b", bloco}}, "rup1", LAB);
  fila.adicionar("profile.company.updated", Json{{"b", bloco}}, "perfil", LAB);
  fila.adicionar("test.invalidated", Json{{"b", bloco}}, "inv1", LAB);
  EXPECT_EQ(fila.quantidade(), 5);

  // Full: the oldest live-only event makes room, whatever the new one is.
  fila.adicionar("test.cancelled", Json{{"b", bloco}}, "can1", LAB);
  // can1 pushed out ini1, and this one pushes out rup1, the next oldest live-only event. The
  // profile update stays, though it is no test result.
  fila.adicionar("test.finished", Json{{"b", bloco}}, "res2", LAB);
  EXPECT_EQ(ids(fila.proximos("lab_1", 25)),
            (std::vector<std::string>{"res1", "perfil", "inv1", "can1", "res2"}));

  // A result goes in even when no live-only event is left to give way.
  fila.adicionar("test.finished", Json{{"b", std::string(5000, 'y')}}, "res3", LAB);
  // The 5000-byte result pushes out inv1 and can1, the last live-only events, and is stored
  // although the total then passes 6000 bytes.
  EXPECT_EQ(ids(fila.proximos("lab_1", 25)),
            (std::vector<std::string>{"res1", "perfil", "res2", "res3"}));
  // A live-only event that finds no room is the one left out.
  fila.adicionar("test.started", Json{{"b", bloco}}, "ini2", LAB);
  EXPECT_EQ(fila.proximos("lab_1", 25).size(), 4u);
  EXPECT_EQ(fila.quantidade(), 4);
  // The recount from the file agrees with the running count, so evictions and the refused event
  // were both accounted for.
  EXPECT_EQ(fila.recontar(), 4);
}

TEST(FilaCloud, ContagemSemConsultaAcompanhaOArquivo) {
  QTemporaryDir d;
  {
    FilaCloud fila(arquivo(d));
    EXPECT_EQ(fila.quantidade(), 0);
    fila.adicionar("test.started", Json::object(), "a", LAB);
    fila.adicionar("test.started", Json::object(), "b", LAB);
    // A repeated id adds no row, so it must not raise the count.
    fila.adicionar("test.started", Json::object(), "b", LAB);
    EXPECT_EQ(fila.quantidade(), 2);
    // Only a removal that really deletes a row may lower the count: an unknown id and the second
    // "a" leave it alone.
    fila.concluir("nao_existe");
    fila.concluir("a");
    fila.concluir("a");
    EXPECT_EQ(fila.quantidade(), 1);
    fila.limpar();
    EXPECT_EQ(fila.quantidade(), 0);
    fila.adicionar("test.finished", Json::object(), "c", {"lab_1", "/tmp/laudo.pdf"});
    // A row put in by someone else shows after a recount, not before.
    sql::Conexao con(arquivo(d), 1000);
    // Written without a laboratory, so after reopening it is found under the empty one.
    con.executar(
        "INSERT INTO cloud_outbox (event_id, event_type, payload_json, created_at) "
        "VALUES ('externo', 'test.started', '{}', '2026-01-01T00:00:00Z')");
    EXPECT_EQ(fila.quantidade(), 1);
    EXPECT_EQ(fila.recontar(), 2);
    EXPECT_EQ(fila.quantidade(), 2);
  }
  // A new process on the same file counts what it finds, and the rows keep lab and report.
  FilaCloud fila(arquivo(d));
  EXPECT_EQ(fila.quantidade(), 2);
  const auto r = fila.proximos("lab_1");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].pdf_path, "/tmp/laudo.pdf");
  EXPECT_EQ(r[0].lab_id, "lab_1");
  EXPECT_EQ(ids(fila.proximos("")), std::vector<std::string>{"externo"});
}

TEST(FilaCloud, ArquivoDeVersaoAnteriorGanhaAsColunasSemPerderLinhas) {
  QTemporaryDir d;
  {
    // This connection closes at the end of the block, before the queue opens the file and adds
    // what the old table lacks.
    sql::Conexao con(arquivo(d), 1000);
    con.executar(
        "CREATE TABLE cloud_outbox (event_id TEXT PRIMARY KEY, event_type TEXT NOT NULL, "
        "payload_json TEXT NOT NULL, created_at TEXT NOT NULL, attempts INTEGER NOT NULL "
        "DEFAULT 0, next_attempt_at REAL NOT NULL DEFAULT 0, last_error TEXT)");
    con.executar(
        "INSERT INTO cloud_outbox (event_id, event_type, payload_json, created_at) VALUES "
        "('velho', 'test.finished', '{\"event_id\":\"velho\"}', '2026-01-01T00:00:00Z'), "
        "('andamento', 'test.started', '" +
        std::string(900, 'a') + "', '2026-01-01T00:00:01Z')");
  }
  // Room for the old rows and little more: the next event makes the old live-only row give way,
  // so the old rows were sized and sorted like new ones.
  FilaCloud fila(arquivo(d), 1200);
  EXPECT_EQ(fila.quantidade(), 2);
  const auto r = fila.proximos("");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].payload_json, "{\"event_id\":\"velho\"}");
  EXPECT_EQ(r[0].lab_id, "");
  fila.adicionar("test.started", Json{{"b", std::string(200, 'b')}}, "novo", {});
  EXPECT_EQ(ids(fila.proximos("")), (std::vector<std::string>{"velho", "novo"}));
}

TEST(FilaCloud, ArquivoQueNaoEBancoDaErroEFicaIntacto) {
  QTemporaryDir d;
  // The second content gives its length of 16 explicitly to keep the zero byte that ends SQLite's
  // signature; with 84 filler bytes it is as long as a 100-byte database header, but its fields
  // make no sense.
  const struct {
    const char* nome;
    QByteArray conteudo;
  } casos[] = {
      {"texto", QByteArray("isto não é um banco de dados\n").repeated(200)},
      {"cabeçalho truncado", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\x07')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString caminho = d.filePath(QString::fromUtf8(c.nome) + ".db");
    {
      QFile f(caminho);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.conteudo);
    }
    try {
      FilaCloud fila(caminho);
      ADD_FAILURE() << "abriu um arquivo danificado";
    } catch (const FilaErro& e) {
      const QString m = QString::fromUtf8(e.what());
      EXPECT_TRUE(m.startsWith(QStringLiteral("Não foi possível abrir a fila do Korva Cloud")))
          << e.what();
      EXPECT_TRUE(m.contains(QStringLiteral("danificado"))) << e.what();
    }
    EXPECT_EQ(ler(caminho), c.conteudo);
    // A refused file must also gain no companion log beside it.
    EXPECT_FALSE(QFile::exists(caminho + "-wal"));
  }
  // A folder where the file should be.
  QDir(d.path()).mkdir("pasta.db");
  EXPECT_THROW(FilaCloud(d.filePath("pasta.db")), FilaErro);
}

TEST(FilaCloud, InsercaoNaoEsperaMuitoPorOutroEscritor) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  fila.adicionar("test.started", Json::object(), "a", LAB);
  {
    sql::Conexao outro(arquivo(d), 1000);
    // This same thread holds the lock until the block ends, so waiting cannot free it: adicionar
    // has to give up and throw.
    sql::Transacao t(outro);  // holds the write lock
    try {
      fila.adicionar("test.started", Json::object(), "b", LAB);
      ADD_FAILURE() << "inseriu com o banco travado";
    } catch (const FilaErro& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("em uso"))) << e.what();
    }
    // The failed insert left the count as it was.
    EXPECT_EQ(fila.quantidade(), 1);
  }
  // The transaction and its connection are gone by now, so the same id goes in normally.
  fila.adicionar("test.started", Json::object(), "b", LAB);
  EXPECT_EQ(fila.quantidade(), 2);
}

TEST(FilaCloud, UmaThreadEnfileiraOutraEsvaziaNadaSePerde) {
  QTemporaryDir d;
  FilaCloud fila(arquivo(d));
  constexpr int N = 3000;
  std::vector<std::string> enviados;
  std::thread produtor([&] {
    for (int i = 0; i < N; ++i)
      enviados.push_back(fila.adicionar("test.started", Json{{"i", i}}, {}, LAB));
  });
  std::vector<std::string> recebidos;
  // A lost event would keep the loop from ever reaching N; the deadline turns that into a failed
  // comparison instead of a hang.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (recebidos.size() < static_cast<std::size_t>(N) &&
         std::chrono::steady_clock::now() < limite) {
    for (const auto& e : fila.proximos("lab_1", 8)) {
      fila.concluir(e.event_id);
      recebidos.push_back(e.event_id);
    }
  }
  // The producer writes to enviados without a lock, so the list may be read only after the join.
  produtor.join();
  EXPECT_EQ(recebidos, enviados);  // each once, in queue order
  EXPECT_EQ(fila.quantidade(), 0);
  EXPECT_EQ(fila.recontar(), 0);
  sql::Conexao con(arquivo(d), 1000);
  sql::Comando q(con, "PRAGMA integrity_check");
  ASSERT_TRUE(q.passo());
  EXPECT_EQ(q.texto(0), QStringLiteral("ok"));
  // Write-ahead mode is recorded in the database file, so a fresh connection reports what the
  // queue set.
  sql::Comando modo(con, "PRAGMA journal_mode");
  ASSERT_TRUE(modo.passo());
  EXPECT_EQ(modo.texto(0), QStringLiteral("wal"));
}

}  // namespace
}  // namespace korva
