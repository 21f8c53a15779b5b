/*
 * Fills two sparse QPs, one for path-error steering and one for world-frame tracking, by
 * linearising the vehicle equations about the current state and writing them as rows of l <= A x
 * <= u. In both, the unknowns are the states of the whole horizon, four per step, followed by the
 * control moves; the path-error problem appends two slacks per step. Equality rows pin step 0 to
 * the measured state and chain each later step to the one before, and further rows bound the moves
 * and their changes. Each builder starts with `initialize`, since the rest relies on empty
 * matrices and zeroed bounds and linear cost.
 */
#include "controller_shaped_qps.h"

#include <cmath>

namespace qp_bench {
namespace {

// On-vehicle model and weights.
constexpr double kLf = 0.19, kLr = 0.13, kMass = 4.5, kIz = 0.11;
constexpr double kDf = 9.5, kDr = 9.5, kBf = 10.0, kBr = 10.0, kCf = 1.35, kCr = 1.3, kEf = -1.5, kEr = -1.5;
constexpr double kMaxSteer = 0.6108652381980153, kMaxSteerRate = 1.7453292519943295;
constexpr double kMaxLateral = 0.05, kMaxHeading = 0.08726646259971647;
constexpr double kWeights[4] = {0.0, 0.5, 100.0, 200.0};
constexpr double kWSteer = 5000.0, kWHeadingSlack = 500.0, kWLateralSlack = 500.0;

// Lateral force curve over slip angle. `slope` is the exact derivative of `force` by the chain
// rule through `phi`, so a change to one needs the same change to the other. At a = 0 it reduces
// to B * C * D, which is 10 * 1.35 * 9.5 = 128.25 for the front.
struct Tyre {
  double B, C, D, E;
  double phi(double a) const { return B * a - E * (B * a - std::atan(B * a)); }
  double force(double a) const { return D * std::sin(C * std::atan(phi(a))); }
  double slope(double a) const {
    const double p = phi(a);
    const double dphi = B - E * (B - B / (1.0 + B * B * a * a));
    return D * C * std::cos(C * std::atan(p)) * dphi / (1.0 + p * p);
  }
};
constexpr Tyre kFront{kBf, kCf, kDf, kEf}, kRear{kBr, kCr, kDr, kEr};

struct Linearisation {
  double A[4][4];
  double B[4];
};

// f(x, delta; v, kappa) of the path-error model.
void model(const PathErrorState& s, double v, double kappa, double f[4]) {
  // Both slip angles divide by v, so the speed must not be zero.
  const double af = s.steer - std::atan((s.v_y + kLf * s.r) / v);
  const double ar = -std::atan((s.v_y - kLr * s.r) / v);
  const double ff = kFront.force(af), fr = kRear.force(ar);
  f[0] = (kLf * ff * std::cos(s.steer) - kLr * fr) / kIz;
  f[1] = (ff * std::cos(s.steer) + fr) / kMass - v * s.r;
  f[2] = s.r - kappa * (v * std::cos(s.e_psi) - s.v_y * std::sin(s.e_psi)) / (1.0 - kappa * s.e_y);
  f[3] = s.v_y + v * s.e_psi;
}

// Derivatives of `model`, with A columns in the order r, v_y, e_psi, e_y and B for the steering
// angle. It must be kept in step with `model` term by term.
Linearisation jacobians(const PathErrorState& s, double v, double kappa) {
  const double uf = (s.v_y + kLf * s.r) / v, ur = (s.v_y - kLr * s.r) / v;
  const double sf = 1.0 / (1.0 + uf * uf), sr = 1.0 / (1.0 + ur * ur);
  const double af = s.steer - std::atan(uf), ar = -std::atan(ur);
  const double ff = kFront.force(af), dff = kFront.slope(af), dfr = kRear.slope(ar);
  const double daf_r = -(kLf / v) * sf, daf_vy = -(1.0 / v) * sf;
  const double dar_r = (kLr / v) * sr, dar_vy = -(1.0 / v) * sr;
  const double c = std::cos(s.steer), sn = std::sin(s.steer);
  const double den = 1.0 - kappa * s.e_y;
  // The zero initialisation matters: entries not assigned below, such as B[2] and B[3], are
  // derivatives that vanish because steering does not appear in f[2] or f[3].
  Linearisation L{};
  L.A[0][0] = (kLf * c * dff * daf_r - kLr * dfr * dar_r) / kIz;
  L.A[0][1] = (kLf * c * dff * daf_vy - kLr * dfr * dar_vy) / kIz;
  // Steering acts twice, through the slip angle (c * dff) and by turning the force direction (-sn
  // * ff).
  L.B[0] = kLf * (c * dff - sn * ff) / kIz;
  L.A[1][0] = (c * dff * daf_r + dfr * dar_r) / kMass - v;
  L.A[1][1] = (c * dff * daf_vy + dfr * dar_vy) / kMass;
  L.B[1] = (c * dff - sn * ff) / kMass;
  L.A[2][0] = 1.0;
  L.A[2][1] = kappa * std::sin(s.e_psi) / den;
  L.A[2][2] = kappa * (v * std::sin(s.e_psi) + s.v_y * std::cos(s.e_psi)) / den;
  L.A[2][3] = -kappa * kappa * (v * std::cos(s.e_psi) - s.v_y * std::sin(s.e_psi)) / (den * den);
  L.A[3][1] = 1.0;
  L.A[3][2] = v;
  return L;
}

}  // namespace

void build_nmpc_qp(const PathErrorState& state, double lin_steer, const PathReference& ref,
                   qp_layer::QPProblem<double>* qp) {
  const int N = kNmpcHorizon, Nc = kNmpcControlHorizon;
  const double dt = kNmpcDt;
  qp->initialize(6 * N + Nc, 6 * N + 2 * Nc);
  const double x0[4] = {state.r, state.v_y, state.e_psi, state.e_y};
  for (int i = 0; i < 4; ++i) {
    qp->A_.addElement(i, i, 1.0);
    qp->l_[i] = qp->u_[i] = x0[i];
  }
  // The model is linearised at the guess `lin_steer`, while the measured `state.steer` is still
  // needed below as the centre of the first rate limit.
  PathErrorState lin = state;
  lin.steer = lin_steer;
  double fbar[4];
  model(lin, ref.v[1], ref.kappa[1], fbar);
  for (int t = 1; t < N; ++t) {
    // Steps beyond the control horizon reuse the last move: with Nc = 5, k = 7 gives j = 4. Since
    // k runs to N - 2, `ref` needs at least N - 1 = 9 entries.
    const int k = t - 1, j = k < Nc - 1 ? k : Nc - 1;
    const Linearisation L = jacobians(lin, ref.v[k], ref.kappa[k]);
    for (int i = 0; i < 4; ++i) {
      const int row = 4 * t + i;
      qp->A_.addElement(row, row, -1.0);
      // Collects the constant part fbar - A x0 - B lin_steer. It ends up on the right-hand side
      // with a minus sign because the new state has coefficient -1 in its row.
      double affine = fbar[i] - L.B[i] * lin_steer;
      for (int c = 0; c < 4; ++c) {
        // The identity and the Euler term are summed into one entry, and zeros are added too, so
        // the pattern does not depend on the values.
        qp->A_.addElement(row, 4 * k + c, (c == i ? 1.0 : 0.0) + dt * L.A[i][c]);
        affine -= L.A[i][c] * x0[c];
      }
      qp->A_.addElement(row, 4 * N + j, dt * L.B[i]);
      qp->l_[row] = qp->u_[row] = -dt * affine;
    }
  }
  for (int t = 0; t < N; ++t) {
    for (int i = 0; i < 4; ++i) qp->P_.addElement(4 * t + i, 4 * t + i, kWeights[i]);
    // The slacks have no bounds of their own, so a state outside its band costs something instead
    // of making these rows infeasible. For e_y = 0.08 the slack must be -0.03 or lower, costing at
    // least 0.5 * 500 * 0.03^2 = 0.225.
    const int slack = 4 * N + Nc + 2 * t, row = 4 * N + 2 * Nc + 2 * t;
    qp->P_.addElement(slack, slack, kWHeadingSlack);
    qp->P_.addElement(slack + 1, slack + 1, kWLateralSlack);
    qp->A_.addElement(row, 4 * t + 2, 1.0);
    qp->A_.addElement(row, slack, 1.0);
    qp->l_[row] = -kMaxHeading;
    qp->u_[row] = kMaxHeading;
    qp->A_.addElement(row + 1, 4 * t + 3, 1.0);
    qp->A_.addElement(row + 1, slack + 1, 1.0);
    qp->l_[row + 1] = -kMaxLateral;
    qp->u_[row + 1] = kMaxLateral;
  }
  const double rate = kMaxSteerRate * dt;
  for (int j = 0; j < Nc; ++j) {
    qp->P_.addElement(4 * N + j, 4 * N + j, kWSteer);
    qp->A_.addElement(4 * N + j, 4 * N + j, 1.0);
    qp->l_[4 * N + j] = -kMaxSteer;
    qp->u_[4 * N + j] = kMaxSteer;
    const int row = 4 * N + Nc + j;
    qp->A_.addElement(row, 4 * N + j, 1.0);
    // The first move is limited around the measured steering angle, later ones against their
    // predecessor. The width is about 0.175 per step.
    if (j > 0) qp->A_.addElement(row, 4 * N + j - 1, -1.0);
    qp->l_[row] = (j == 0 ? state.steer : 0.0) - rate;
    qp->u_[row] = (j == 0 ? state.steer : 0.0) + rate;
  }
}

double beta_from_steer(double steer) { return std::atan(std::tan(steer) * kMpcLr / (kMpcLf + kMpcLr)); }
// Inverse of `beta_from_steer` for angles within a quarter turn of zero; both must use the same
// length ratio.
double steer_from_beta(double beta) { return std::atan(std::tan(beta) * (kMpcLf + kMpcLr) / kMpcLr); }

namespace {

// Simulator MPC limits and weights.
constexpr double kMpcMaxSteer = M_PI / 6, kMaxAccel = 2.0, kMinAccel = -2.0, kMpcMaxSteerRate = M_PI / 3;
constexpr double kMaxJerk = 10.0, kWPosition = 1.0, kWAngle = 0.1, kWVelocity = 0.025, kWSteerMpc = 0.01,
                 kWAccel = 0.01;

// States are ordered x, y, v, yaw here, unlike in `KinematicState`, and the controls are beta and
// acceleration. One linearisation at the current state serves all steps.
void add_model_rows(const KinematicState& s, qp_layer::QPProblem<double>* qp) {
  const int N = kMpcHorizon, Nc = kMpcControlHorizon;
  const double dt = kMpcDt, v = s.v, beta = beta_from_steer(s.steer), theta = s.yaw + beta;
  for (int i = 0; i < 4; ++i) qp->A_.addElement(i, i, 1.0);
  qp->l_[0] = qp->u_[0] = s.x;
  qp->l_[1] = qp->u_[1] = s.y;
  qp->l_[2] = qp->u_[2] = s.v;
  qp->l_[3] = qp->u_[3] = s.yaw;
  for (int t = 1; t < N; ++t) {
    const int k = t - 1, u = 4 * N + 2 * (k < Nc - 1 ? k : Nc - 1);
    for (int i = 0; i < 4; ++i) {
      qp->A_.addElement(4 * t + i, 4 * t + i, -1.0);
      qp->A_.addElement(4 * t + i, 4 * k + i, 1.0);
    }
    qp->A_.addElement(4 * t, 4 * k + 2, dt * std::cos(theta));
    qp->A_.addElement(4 * t, 4 * k + 3, -dt * v * std::sin(theta));
    // Only the angle term remains on the right, because v * cos(theta) cancels against the offset
    // of the speed term.
    qp->l_[4 * t] = qp->u_[4 * t] = -dt * v * std::sin(theta) * theta;
    qp->A_.addElement(4 * t + 1, 4 * k + 2, dt * std::sin(theta));
    qp->A_.addElement(4 * t + 1, 4 * k + 3, dt * v * std::cos(theta));
    qp->l_[4 * t + 1] = qp->u_[4 * t + 1] = dt * v * std::cos(theta) * theta;
    // The speed row is already linear, so its bounds stay at the zeros set by `initialize`.
    qp->A_.addElement(4 * t + 2, u + 1, dt);
    qp->A_.addElement(4 * t + 3, 4 * k + 2, dt * std::sin(beta) / kMpcLr);
    qp->A_.addElement(4 * t + 3, u, dt * v * std::cos(beta) / kMpcLr);
    qp->l_[4 * t + 3] = qp->u_[4 * t + 3] = dt * v * std::cos(beta) / kMpcLr * beta;
  }
}

void add_control_rows(const KinematicState& s, qp_layer::QPProblem<double>* qp) {
  const int N = kMpcHorizon, Nc = kMpcControlHorizon;
  // Converts the steering rate limit to beta using the mean slope over the steering range: 0.281 /
  // 0.524 * 1.047 * 0.01, about 0.0056 per step.
  const double max_db = (beta_from_steer(kMpcMaxSteer) - beta_from_steer(0.0)) / kMpcMaxSteer * kMpcMaxSteerRate * kMpcDt;
  const double max_da = kMaxJerk * kMpcDt;
  const double center[2] = {beta_from_steer(s.steer), s.accel}, width[2] = {max_db, max_da};
  const double lo[2] = {beta_from_steer(-kMpcMaxSteer), kMinAccel}, hi[2] = {beta_from_steer(kMpcMaxSteer), kMaxAccel};
  for (int j = 0; j < Nc; ++j) {
    for (int i = 0; i < 2; ++i) {
      // Bound rows can share the column's number because 4N state rows precede them, just as 4N
      // state columns precede the controls.
      const int col = 4 * N + 2 * j + i, rate_row = 4 * N + 2 * Nc + 2 * j + i;
      qp->A_.addElement(col, col, 1.0);
      qp->l_[col] = lo[i];
      qp->u_[col] = hi[i];
      qp->A_.addElement(rate_row, col, 1.0);
      if (j > 0) qp->A_.addElement(rate_row, col - 2, -1.0);
      qp->l_[rate_row] = (j == 0 ? center[i] : 0.0) - width[i];
      qp->u_[rate_row] = (j == 0 ? center[i] : 0.0) + width[i];
    }
    qp->P_.addElement(4 * N + 2 * j, 4 * N + 2 * j, kWAccel);
    qp->P_.addElement(4 * N + 2 * j + 1, 4 * N + 2 * j + 1, kWSteerMpc);
  }
}

}  // namespace

void build_mpc_qp(const KinematicState& state, const std::vector<RefPose>& ref, qp_layer::QPProblem<double>* qp) {
  const int N = kMpcHorizon, Nc = kMpcControlHorizon;
  qp->initialize(4 * N + 2 * Nc, 4 * N + 4 * Nc);
  add_model_rows(state, qp);
  add_control_rows(state, qp);
  // Step 0 is fixed by its equality rows and gets no cost. `ref` must hold at least N - 1 = 39
  // poses.
  for (int t = 1; t < N; ++t) {
    const RefPose& p = ref[t - 1];
    double yaw = p.yaw;
    // Shifts the reference yaw by at most one turn towards the current yaw, so the quadratic cost
    // does not pull the long way round. For a state yaw of 3.1, a reference of -3.1 becomes about
    // 3.18.
    if (std::fabs(yaw + 2 * M_PI - state.yaw) < std::fabs(yaw - state.yaw)) yaw += 2 * M_PI;
    if (std::fabs(yaw - 2 * M_PI - state.yaw) < std::fabs(yaw - state.yaw)) yaw -= 2 * M_PI;
    const double w[4] = {kWPosition, kWPosition, kWVelocity, kWAngle}, target[4] = {p.x, p.y, p.v, yaw};
    for (int i = 0; i < 4; ++i) {
      qp->P_.addElement(4 * t + i, 4 * t + i, w[i]);
      // With P = w, this equals 0.5 * w * (x - target)^2 up to a constant.
      qp->q_[4 * t + i] = -w[i] * target[i];
    }
  }
}

}  // namespace qp_bench
