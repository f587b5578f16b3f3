// kdx-n1500-sim: a simulated N1500 load indicator, a Modbus RTU slave on a serial port (usually
// one end of a socat pty pair), driven by a load profile and able to inject link faults.
#include <modbus/modbus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "opcoes_sim.h"

namespace {

using namespace korva::sim;
using Relogio = std::chrono::steady_clock;

constexpr int REGISTRO_PV = 0;
constexpr int FUNCAO_LER_REGISTRADORES = 3;
// How often the serve loop wakes up without a request, to announce phases and see a stop.
constexpr int VIGIA_US = 100000;

volatile std::sig_atomic_t g_parar = 0;

void ao_sinal(int) { g_parar = 1; }

void instalar_sinais() {
  struct sigaction sa {};
  sa.sa_handler = ao_sinal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns at once
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void dizer(double t_s, const std::string& texto) {
  std::printf("%8.2f s  %s\n", t_s, texto.c_str());
  std::fflush(stdout);
}

std::string nome_excecao(int codigo) {
  switch (codigo) {
    case 1:
      return "função ilegal";
    case 2:
      return "endereço de dados inválido";
    case 3:
      return "valor de dado inválido";
    case 4:
      return "falha do escravo";
    case 5:
      return "reconhecido";
    case 6:
      return "escravo ocupado";
    case 8:
      return "erro de paridade de memória";
    case 10:
      return "gateway sem caminho";
    case 11:
      return "gateway sem resposta";
    default:
      return "código " + std::to_string(codigo);
  }
}

// Prints one line whenever the profile enters a new stretch or the fault state changes.
class Narrador {
 public:
  Narrador(const PerfilCarga& perfil, const OpcoesSim& op) : perfil_(perfil), op_(op) {}

  void atualizar(double t_s) {
    const auto pos = perfil_.posicao_em(t_s);
    if (pos.indice != fase_) {
      fase_ = pos.indice;
      dizer(t_s, pos.trecho->fase);
    }
    const Falha falha = falha_em(op_, t_s);
    if (falha != falha_) {
      if (falha == Falha::silencio)
        dizer(t_s, "silêncio (sem resposta)");
      else if (falha == Falha::excecao)
        dizer(t_s, "exceção Modbus " + std::to_string(op_.codigo_excecao) + " (" +
                       nome_excecao(op_.codigo_excecao) + ") em toda leitura");
      else
        dizer(t_s, "respondendo normalmente");
      falha_ = falha;
    }
  }

 private:
  const PerfilCarga& perfil_;
  const OpcoesSim& op_;
  long fase_ = -1;
  Falha falha_ = Falha::nenhuma;
};

// Sleeps `ms` milliseconds, waking early on a stop request.
void esperar_ms(int ms) {
  const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
  while (!g_parar && Relogio::now() < fim) {
    const auto falta = fim - Relogio::now();
    std::this_thread::sleep_for(std::min<Relogio::duration>(falta, std::chrono::milliseconds(10)));
  }
}

// Why a port did not open, in the operator's words where the cause is a common one.
std::string motivo_porta(int e) {
  switch (e) {
    case ENOENT:
      return "a porta não existe";
    case EACCES:
    case EPERM:
      return "sem permissão para abrir a porta";
    case EBUSY:
      return "a porta está em uso por outro programa";
    case ENOTTY:
      return "o caminho não é uma porta serial";
    default:
      return modbus_strerror(e);
  }
}

bool erro_fatal_da_porta(int e) {
  return e == EIO || e == EBADF || e == ENXIO || e == ENODEV || e == ECONNRESET;
}

int servir(modbus_t* ctx, const OpcoesSim& op, const PerfilCarga& perfil) {
  modbus_mapping_t* mapa = modbus_mapping_new_start_address(0, 0, 0, 0, REGISTRO_PV, 1, 0, 0);
  if (!mapa) {
    std::fprintf(stderr, "kdx-n1500-sim: sem memória para o mapa de registradores\n");
    return 1;
  }
  modbus_set_indication_timeout(ctx, 0, VIGIA_US);
  modbus_flush(ctx);

  std::printf("%s\n", descrever_perfil(op).c_str());
  std::printf("pronto · porta %s · endereço %d · %d %d%c1 · %d casas decimais\n", op.porta.c_str(),
              op.endereco, op.baud, 8, op.paridade, op.casas);
  std::fflush(stdout);

  const auto t0 = Relogio::now();
  auto agora_s = [&] { return std::chrono::duration<double>(Relogio::now() - t0).count(); };
  Narrador narrador(perfil, op);
  const int cabecalho = modbus_get_header_length(ctx);
  int status = 0;
  std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);

  while (!g_parar) {
    narrador.atualizar(agora_s());
    const int n = modbus_receive(ctx, req.data());
    if (n < 0) {
      const int e = errno;
      if (e == ETIMEDOUT || e == EINTR) continue;
      if (erro_fatal_da_porta(e)) {
        std::fprintf(stderr, "kdx-n1500-sim: erro: a porta serial %s deixou de funcionar (%s)\n",
                     op.porta.c_str(), modbus_strerror(e));
        status = 1;
        break;
      }
      // A garbled frame (bad CRC, noise): drop what is left of it, as a slave on a bus does.
      modbus_flush(ctx);
      continue;
    }
    // Zero: a frame for another unit. Broadcasts get no answer either: a read needs a reply.
    if (n == 0 || req[0] != op.endereco) continue;

    const double t = agora_s();
    narrador.atualizar(t);
    const Falha falha = falha_em(op, t);
    if (falha == Falha::silencio) continue;
    if (op.atraso_ms > 0) esperar_ms(op.atraso_ms);
    if (g_parar) break;

    if (falha == Falha::excecao) {
      modbus_reply_exception(ctx, req.data(), static_cast<unsigned>(op.codigo_excecao));
    } else if (req[cabecalho] != FUNCAO_LER_REGISTRADORES) {
      modbus_reply_exception(ctx, req.data(), MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    } else {
      // The value is taken when the answer leaves, after any injected delay.
      mapa->tab_registers[0] = registro_de_carga(perfil.carga_em(agora_s()), op.casas);
      modbus_reply(ctx, req.data(), n, mapa);
    }
  }

  if (status == 0) dizer(agora_s(), "encerrado");
  modbus_mapping_free(mapa);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const ResultadoOpcoes r = analisar_opcoes(std::vector<std::string>(argv + 1, argv + argc));
  if (r.ajuda) {
    std::fputs(texto_ajuda().c_str(), stdout);
    return 0;
  }
  if (!r.opcoes) {
    std::fprintf(stderr, "kdx-n1500-sim: erro: %s\nUse --ajuda para ver as opções.\n",
                 r.erro.c_str());
    return 2;
  }
  const OpcoesSim& op = *r.opcoes;
  const PerfilCarga perfil = montar_perfil(op);
  instalar_sinais();

  modbus_t* ctx = modbus_new_rtu(op.porta.c_str(), op.baud, op.paridade, 8, 1);
  if (!ctx) {
    std::fprintf(stderr, "kdx-n1500-sim: erro: não foi possível preparar a porta %s: %s\n",
                 op.porta.c_str(), modbus_strerror(errno));
    return 1;
  }
  modbus_set_slave(ctx, op.endereco);
  if (modbus_connect(ctx) == -1) {
    const int e = errno;
    std::fprintf(stderr, "kdx-n1500-sim: erro: não foi possível abrir a porta serial %s: %s\n",
                 op.porta.c_str(), motivo_porta(e).c_str());
    modbus_free(ctx);
    return 1;
  }
  const int status = servir(ctx, op, perfil);
  modbus_close(ctx);
  modbus_free(ctx);
  return status;
}
