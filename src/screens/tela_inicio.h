#pragma once
// The home dashboard: a sidebar of navigation (a band on top in narrow windows) and an overview of
// what the next rupture needs — the schedule's counters and next samples, the registered press
// with its animated picture and lamp, and the company, press-profile and configuration blocks.
// It stores nothing: it shows what the session, the schedule and the connection say, refreshing
// itself from the session's notifications and whenever it is shown.
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "base/arquivo_json.h"
#include "screens/telas_basicas.h"
#include "widgets/blocos.h"

namespace korva {

class BotaoArredondado;
class CanvasPrensaHome;
class Sessao;
class StatusConexao;

inline constexpr const char* COR_HOME_SIDEBAR = "#0D1117";
inline constexpr const char* COR_HOME_MAIN = "#11161D";
inline constexpr const char* COR_HOME_CARD = "#171E27";
inline constexpr const char* COR_HOME_CARD_CLARO = "#1B2430";
inline constexpr const char* COR_HOME_BORDA_CARD = "#2A3542";
inline constexpr const char* COR_HOME_BORDA_SIDEBAR = "#252E39";
// The section titles and the version a step lighter than first drawn (#697585, #66717E): those
// read below 4.5 : 1 on the sidebar and the cloud strip.
inline constexpr const char* COR_HOME_TITULO_SECAO = "#808C9B";
inline constexpr const char* COR_HOME_VERSAO = "#808C9B";
inline constexpr const char* COR_HOME_FAIXA_CLOUD = "#141B23";

class TelaInicio : public QWidget {
  Q_OBJECT
 public:
  // Below this width the sidebar becomes a band on top and the cards stack.
  static constexpr int LARGURA_SIDEBAR_LATERAL = 920;

  TelaInicio(QWidget* parent, const Navegacao& nav);
  // The dashboard follows the session from here on: profiles, configuration, company, schedule
  // and saved tests. A schedule synchronisation with the cloud announces itself through the
  // session's agenda_alterada too, and the dashboard reads the schedule again.
  void acompanhar(Sessao& sessao);

  // Kept out of sight: the dashboard has its own header; the bar still carries the compact
  // connection status other parts read.
  TopBar* topbar() const { return topbar_; }
  QScrollArea* rolagem() const { return rolagem_; }

  // "CONFIGURAÇÃO ATIVA": the one-line summary of the indicator's configuration.
  void atualizar_card_configuracao(const Json& config);
  QLabel* label_configuracao() const { return configuracao_; }
  // "KORVA CLOUD": the button's caption and the status line in its colour.
  void mostrar_status_cloud(const QString& botao, const QString& status, const QString& cor);
  BotaoArredondado* botao_cloud() const { return botao_cloud_; }
  QLabel* label_status_cloud() const { return status_cloud_; }

  void atualizar_card_empresa_home(const Json& perfil);
  // The press-profile block, then the press picture.
  void atualizar_card_perfil_equipamento_home(const Json& perfil);
  // Reloads the picture when the model changed and rewrites the model and info lines.
  void atualizar_imagem_prensa_home(const Json& perfil);
  // The counters, badge and sample rows from the schedule store.
  void atualizar_resumo_agenda_home();
  // Connection line, device line, press badge and the lamp of the picture.
  void mostrar_conexao(const StatusConexao& status);

  // Where a model's picture is looked for (by default the resources' press pictures).
  void definir_localizador_imagem(std::function<QString(const QString&)> f) {
    localizar_imagem_ = std::move(f);
  }

  // Where the background picture and the logos over it are looked for (by default the
  // resources folder); composes it at once.
  void definir_pasta_fundo(const QString& pasta);
  bool tem_fundo() const;
  int composicoes_fundo() const { return composicoes_fundo_; }

  // For tests and benchmarks.
  CanvasPrensaHome* canvas_prensa() const { return canvas_; }
  QLabel* valor_hoje() const { return valores_[0]; }
  QLabel* valor_atrasadas() const { return valores_[1]; }
  QLabel* valor_pendentes() const { return valores_[2]; }
  QLabel* selo_agenda() const { return selo_agenda_; }
  QLabel* selo_prensa() const { return selo_prensa_; }
  struct LinhaAmostraUi {
    QFrame* quadro = nullptr;
    QLabel* titulo = nullptr;
    QLabel* detalhe = nullptr;
    QLabel* status = nullptr;
  };
  const std::array<LinhaAmostraUi, 4>& linhas_amostras() const { return linhas_; }
  QLabel* modelo_prensa() const { return modelo_; }
  QLabel* info_prensa() const { return info_; }
  QLabel* linha_conexao() const { return conexao_; }
  QLabel* nome_empresa() const { return empresa_nome_; }
  QLabel* detalhes_empresa() const { return empresa_detalhes_; }
  QLabel* selo_empresa() const { return empresa_selo_; }
  QLabel* texto_perfil_equipamento() const { return perfil_; }
  QWidget* sidebar() const { return sidebar_; }
  QWidget* rodape_sidebar() const { return rodape_; }
  bool sidebar_lateral() const { return lateral_ == 1; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  void aplicar_largura(int largura);
  QWidget* criar_sidebar(const Navegacao& nav);
  QWidget* criar_area_principal(const Navegacao& nav);
  void compor_fundo_home();

  TopBar* topbar_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QWidget* painel_ = nullptr;
  QGridLayout* grade_painel_ = nullptr;
  QWidget* sidebar_ = nullptr;
  QWidget* principal_ = nullptr;
  QWidget* rodape_ = nullptr;
  std::vector<BotaoArredondado*> botoes_principal_;
  std::vector<BotaoArredondado*> botoes_ambiente_;
  QGridLayout* grade_principal_ = nullptr;
  QGridLayout* grade_ambiente_ = nullptr;
  QVBoxLayout* corpo_principal_ = nullptr;
  QGridLayout* grade_cabecalho_ = nullptr;
  QWidget* titulos_ = nullptr;
  QWidget* selos_ = nullptr;
  QGridLayout* grade_conteudo_ = nullptr;
  QWidget* card_agenda_ = nullptr;
  QWidget* card_prensa_ = nullptr;
  QGridLayout* grade_ambiente_blocos_ = nullptr;
  std::array<QWidget*, 3> blocos_ambiente_{};
  std::array<QLabel*, 3> valores_{};
  QLabel* selo_agenda_ = nullptr;
  QLabel* selo_prensa_ = nullptr;
  std::array<LinhaAmostraUi, 4> linhas_{};
  QLabel* modelo_ = nullptr;
  QLabel* info_ = nullptr;
  CanvasPrensaHome* canvas_ = nullptr;
  QLabel* conexao_ = nullptr;
  QLabel* dispositivo_ = nullptr;
  QLabel* logo_empresa_ = nullptr;
  QLabel* empresa_selo_ = nullptr;
  QLabel* empresa_nome_ = nullptr;
  QLabel* empresa_detalhes_ = nullptr;
  BotaoArredondado* botao_empresa_ = nullptr;
  QLabel* perfil_ = nullptr;
  BotaoArredondado* botao_perfil_ = nullptr;
  QLabel* configuracao_ = nullptr;
  BotaoArredondado* botao_cloud_ = nullptr;
  QLabel* status_cloud_ = nullptr;
  QString modelo_carregado_;
  QTimer* recompor_fundo_ = nullptr;
  QString pasta_fundo_;
  bool foto_fundo_lida_ = false;
  QImage foto_fundo_;
  QImage logo_kdx_;
  QImage logo_korva_;
  QSize tamanho_fundo_;
  int composicoes_fundo_ = 0;
  std::function<QString(const QString&)> localizar_imagem_;
  QPointer<Sessao> sessao_;
  int lateral_ = -1;  // 1 sidebar on the left, 0 band on top, -1 not laid out yet
};

}  // namespace korva
