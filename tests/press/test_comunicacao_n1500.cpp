// Port listing, CP210x recognition and raw value conversion; the client's texts that need no
// peer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "press/apoio_n1500.h"
#include "press/comunicacao_n1500.h"

namespace korva {
namespace {

struct CasoCp210x {
  const char* nome;
  PortaSerialInfo porta;
  bool esperado;
};

// Builds a port with a fixed device name, so the rows differ only in the ids and texts given to
// the recognition.
PortaSerialInfo porta(std::optional<int> vid, std::optional<int> pid, QString descricao = {},
                      QString hwid = {}, QString fabricante = {}, QString produto = {}) {
  PortaSerialInfo p;
  p.device = "COM3";
  p.vid = vid;
  p.pid = pid;
  p.description = descricao;
  p.hwid = hwid;
  p.manufacturer = fabricante;
  p.product = produto;
  return p;
}

// Accepted numeric ids are enough alone. Without them, a hardware-id text naming an accepted pair
// also suffices, while one naming a refused pid outweighs a matching description and maker.
// Failing both, the texts must show CP210 together with the maker, in either case of letters.
// Foreign numeric ids do not block that last route, as the 0x1234 row shows.
TEST(Cp210x, ReconhecimentoPorIdsETextos) {
  const std::vector<CasoCp210x> casos = {
      {"ids numéricos bastam, sem textos", porta(0x10C4, 0xEA60), true},
      {"todos os pids aceitos", porta(0x10C4, 0xEA7B), true},
      {"pid fora da família", porta(0x10C4, 0x8A5E), false},
      {"outro fabricante", porta(0x0403, 0x6001, "FT232R USB UART"), false},
      {"texto CP210 + Silicon Labs em qualquer caixa",
       porta(std::nullopt, std::nullopt, "cp2102 usb to uart bridge", "", "silicon labs"), true},
      {"texto CP210 + SILABS no produto",
       porta(std::nullopt, std::nullopt, "", "", "", "CP2104 (Silabs)"), true},
      {"CP210 sem fabricante não basta", porta(std::nullopt, std::nullopt, "CP2102"), false},
      {"hwid VID:PID=10C4:EA60",
       porta(std::nullopt, std::nullopt, "", "USB VID:PID=10C4:EA60 SER=1"), true},
      {"hwid VID:PID=10C4:8A5E recusado mesmo com o fabricante certo",
       porta(std::nullopt, std::nullopt, "CP210x", "USB VID:PID=10C4:8A5E", "Silicon Labs"), false},
      {"forma do Windows VID_10C4&PID_EA60",
       porta(std::nullopt, std::nullopt, "", "USB\\VID_10C4&PID_EA60\\0001"), true},
      {"forma do Windows em minúsculas",
       porta(std::nullopt, std::nullopt, "", "usb\\vid_10c4&pid_ea70\\0001"), true},
      {"forma do Windows com pid recusado",
       porta(std::nullopt, std::nullopt, "Silicon Labs CP210x", "USB\\VID_10C4&PID_8A5E\\1"),
       false},
      {"ids numéricos de outro dispositivo, texto de CP210x",
       porta(0x1234, 0x5678, "CP2102", "", "Silicon Labs"), true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(eh_conversor_cp210x(c.porta), c.esperado) << c.nome;
  }
}

TEST(Portas, ListagemOrdenadaEFiltradaPeloListadorInjetado) {
  std::vector<PortaSerialInfo> sistema = {
      teste::porta_cp210x("COM3"),
      porta(0x0403, 0x6001, "FT232R"),  // device COM3 too; replaced below
      teste::porta_cp210x("COM10"),
      teste::porta_cp210x("/dev/ttyUSB0"),
  };
  // Must come before the lister is set, because the lambda captures a copy of the list.
  sistema[1].device = "COM1";
  definir_listador_portas([sistema] { return sistema; });

  std::vector<QString> todas;
  for (const auto& p : listar_portas()) todas.push_back(p.device);
  // Names are compared character by character, not by number: "/" sorts before "C", and COM10
  // before COM3 because "1" is less than "3".
  EXPECT_EQ(todas, (std::vector<QString>{"/dev/ttyUSB0", "COM1", "COM10", "COM3"}));

  std::vector<QString> cp;
  for (const auto& p : listar_portas_cp210x()) cp.push_back(p.device);
  EXPECT_EQ(cp, (std::vector<QString>{"/dev/ttyUSB0", "COM10", "COM3"}));

  // A lister given for one call takes precedence over the process-wide one.
  const auto so_uma = [] { return std::vector<PortaSerialInfo>{teste::porta_cp210x("COM7")}; };
  // The process-wide lister would give three converters here, so a single one proves that the
  // argument was used.
  ASSERT_EQ(listar_portas_cp210x(so_uma).size(), 1u);
  // An empty lister undoes the process-wide one, which would otherwise leak into the tests that
  // follow, including the one that reads the real ports.
  definir_listador_portas({});
}

TEST(Portas, ListadorDoSistemaDevolvePortasUtilizaveis) {
  // The real enumerator: whatever this machine has, every entry must be openable by name and the
  // USB ones must carry the ids in the hardware-id text that the recognition reads.
  const auto portas = listar_portas();
  // Starting at 1 compares each port with the one before it and leaves an empty or single-entry
  // list with nothing to check, so a machine without ports passes.
  for (size_t i = 1; i < portas.size(); ++i) {
    EXPECT_LE(QString::compare(portas[i - 1].device, portas[i].device), 0);
  }
  for (const auto& p : portas) {
    EXPECT_FALSE(p.device.isEmpty());
    // The Windows device prefix must be gone, leaving the short name such as COM3.
    EXPECT_FALSE(p.device.startsWith("\\\\.\\")) << p.device.toStdString();
    if (p.vid && p.pid) {
      // The ids are four upper-case hex digits padded with zeros, so 0x0403 and 0x6001 read as
      // "USB VID:PID=0403:6001".
      EXPECT_TRUE(p.hwid.startsWith(QString::asprintf("USB VID:PID=%04X:%04X", *p.vid, *p.pid)))
          << p.hwid.toStdString();
    }
  }
}

// Only the low 16 bits count, read as two's complement: 0x1FFFF becomes 0xFFFF, which is -1, and
// one decimal makes it -0.1. 0x8000 is -32768, or -327.68 with two decimals. A negative count of
// decimals acts as zero, leaving 35 as it is.
TEST(Conversao, Int16ECasasDecimais) {
  struct Caso {
    long long bruto;
    int casas;
    int int16;
    double tf;
  };
  const std::vector<Caso> casos = {
      {0x0FA0, 2, 4000, 40.00},   {0xFFFF, 2, -1, -0.01}, {0x8000, 2, -32768, -327.68},
      {0x7FFF, 2, 32767, 327.67}, {35, 0, 35, 35.0},      {35, -3, 35, 35.0},
      {0x1FFFF, 1, -1, -0.1},     {1234, 3, 1234, 1.234},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(converter_int16(c.bruto), c.int16) << c.bruto;
    EXPECT_DOUBLE_EQ(aplicar_casas_decimais(converter_int16(c.bruto), c.casas), c.tf) << c.bruto;
  }
}

TEST(Cliente, TextosDeFalhaSemPeer) {
  QTemporaryDir dir;
  ConfigN1500 c;
  // The path lies inside a new empty folder, so opening it must fail on whatever machine runs the
  // test.
  c.porta = dir.filePath("nao_existe");

  N1500Client cliente(c);
  EXPECT_FALSE(cliente.conectado());
  EXPECT_EQ(cliente.ultimo_erro(), "");
  // Reading does not open the port by itself: without a connection it fails and leaves its own
  // text, which the failed connection below then replaces.
  EXPECT_FALSE(cliente.ler_pv());
  EXPECT_EQ(cliente.ultimo_erro(), "Cliente Modbus não conectado.");

  EXPECT_FALSE(cliente.conectar());
  EXPECT_FALSE(cliente.conectado());
  EXPECT_EQ(cliente.ultimo_erro(),
            "A porta serial foi aberta sem resposta Modbus válida ou não pôde ser aberta.");

  // The test reports the connection failure in its result instead of a reading, with the same
  // message that conectar leaves.
  const auto r = cliente.testar_comunicacao();
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.leitura);
  EXPECT_EQ(r.mensagem,
            "A porta serial foi aberta sem resposta Modbus válida ou não pôde ser aberta.");

  // Parameters the serial line cannot take are refused with a named kind, never a crash.
  for (auto mudar : std::vector<std::function<void(ConfigN1500&)>>{
           [](ConfigN1500& x) { x.paridade = "X"; }, [](ConfigN1500& x) { x.paridade = ""; },
           [](ConfigN1500& x) { x.endereco = 0; }, [](ConfigN1500& x) { x.baudrate = -9600; },
           [](ConfigN1500& x) { x.timeout_s = 0.0; }}) {
    // Each round starts from a fresh copy, so exactly one parameter is wrong at a time.
    ConfigN1500 ruim = c;
    mudar(ruim);
    N1500Client cli(ruim);
    EXPECT_FALSE(cli.conectar());
    // The port does not exist either, so this prefix shows that the bad parameter is what gets
    // reported, not the failed opening.
    EXPECT_TRUE(cli.ultimo_erro().startsWith("ConfiguracaoInvalida: "))
        << cli.ultimo_erro().toStdString();
  }
}

}  // namespace
}  // namespace korva
