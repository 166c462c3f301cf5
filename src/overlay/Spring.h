#pragma once

// A spring animation as response (seconds per undamped period) and damping fraction.
struct SpringAnimation {
    double response = 0.5;
    double dampingFraction = 0.825;

    friend bool operator==(const SpringAnimation &, const SpringAnimation &) = default;
};

namespace PillSprings {
inline constexpr SpringAnimation hoverSpring { 0.34, 0.82 };
inline constexpr SpringAnimation morph { 0.42, 0.72 };
inline constexpr SpringAnimation pulseOn { 0.1, 0.5 };
inline constexpr SpringAnimation pulseOff { 0.24, 0.7 };
} // namespace PillSprings

// One animated value: a unit-mass damped oscillator solved in closed form, so advancing by
// any number of steps of any size lands on the same curve. Retargeting keeps the velocity.
// `epsilon` is the least change of the value that shows: the spring rests on its target as soon
// as the rest of its motion would stay closer to it than that.
class Spring
{
public:
    explicit Spring(double value = 0, double epsilon = 1e-3);

    void setEpsilon(double epsilon) { m_epsilon = epsilon; }
    [[nodiscard]] double epsilon() const { return m_epsilon; }

    // Jumps to `value` and stops.
    void setValue(double value);
    // Moves towards `target` from the current value and velocity.
    void animateTo(double target, const SpringAnimation &animation);
    // Jumps when there is no animation.
    void moveTo(double target, const SpringAnimation *animation);
    void advance(double seconds);
    void settle() { setValue(m_target); }

    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double velocity() const { return m_velocity; }
    [[nodiscard]] double target() const { return m_target; }
    [[nodiscard]] bool isMoving() const { return m_moving; }

    struct Motion {
        double displacement;
        double velocity;
    };
    // The oscillator's displacement from its rest point and velocity `t` seconds after it had
    // displacement `x0` and velocity `v0`.
    [[nodiscard]] static Motion solve(
        const SpringAnimation &animation, double x0, double v0, double t);
    // The furthest from its rest point the oscillator can still get after it had displacement
    // `x0` and velocity `v0`: the height of its decaying envelope.
    [[nodiscard]] static double reach(const SpringAnimation &animation, double x0, double v0);

private:
    double m_value;
    double m_velocity = 0;
    double m_target;
    double m_epsilon;
    SpringAnimation m_animation;
    bool m_moving = false;
};
